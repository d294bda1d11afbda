// A shared object carrying a hand-made resource note, preceded by a note of another name.
	.section .note.zeltest,"a",@note
	.p2align 2
	.long 6
	.long 4
	.long 1
	.asciz "OTHER"
	.p2align 2, 0
	.long 0x53525A00

	.section .note.zelrsrc,"a",@note
	.p2align 2
	.long 8
	.long 2f - 1f
	.long 1
	.asciz "ZELRSRC"
1:
	.ascii "ZRS1"
	.long 4
	// TYPE #1000 -> IMPT (21 bytes, 3 bytes of padding)
	.short 4, 5
	.long 4
	.ascii "TYPE", "#1000", "IMPT"
	.p2align 2, 0
	// TAVI F65SETUP -> "ab\r\nc" (odd length)
	.short 4, 8
	.long 5
	.ascii "TAVI", "F65SETUP", "ab\r\nc"
	.p2align 2, 0
	// an empty entry
	.short 4, 5
	.long 0
	.ascii "EMPT", "Empty"
	.p2align 2, 0
	// the same name under another type
	.short 4, 8
	.long 3
	.ascii "TEXT", "F65SETUP", "xyz"
	.p2align 2, 0
2:

	.text
	.globl zelrsrc_good_anchor
	.type zelrsrc_good_anchor, @function
zelrsrc_good_anchor:
	ret
	.size zelrsrc_good_anchor, .-zelrsrc_good_anchor

	.section .note.GNU-stack,"",@progbits
