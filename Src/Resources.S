/* The module's resources, packed by zelrsrc-pack, as an ELF note: the linker puts it
   in a PT_NOTE segment, where zelcore finds it in memory without any exported symbol. */

    .section .note.zelrsrc,"a",@note
    .balign 4
    .long 2f - 1f               /* name size, with the terminator */
    .long 4f - 3f               /* descriptor size */
    .long 1                     /* type */
1:  .asciz "ZELRSRC"
2:  .balign 4
3:  .incbin BRINDLE_RESOURCE_BLOB
4:  .balign 4

    .section .note.GNU-stack,"",@progbits
