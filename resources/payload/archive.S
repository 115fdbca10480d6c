/* The payload archive as a byte-array value in .rdata: dimension count, byte count, then the
   bytes of the packed archive, which the program hands out by reference. */
    .section .rdata,"dr"
    .p2align 2
    .globl _kPayloadArchive
_kPayloadArchive:
    .long 1
    .long payload_end - payload_start
payload_start:
    .incbin VELMORA_PAYLOAD_FILE
payload_end:
