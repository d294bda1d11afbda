// A resource note whose second entry claims more data than the note holds.
	.section .note.zelrsrc,"a",@note
	.p2align 2
	.long 8
	.long 2f - 1f
	.long 1
	.asciz "ZELRSRC"
1:
	.ascii "ZRS1"
	.long 3
	.short 4, 3
	.long 2
	.ascii "GOOD", "ONE", "xy"
	.p2align 2, 0
	.short 4, 3
	.long 1000
	.ascii "LONG", "TWO", "abcd"
2:

	.text
	.globl zelrsrc_bad_anchor
	.type zelrsrc_bad_anchor, @function
zelrsrc_bad_anchor:
	ret
	.size zelrsrc_bad_anchor, .-zelrsrc_bad_anchor

	.section .note.GNU-stack,"",@progbits
