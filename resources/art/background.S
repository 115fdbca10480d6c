// The background picture, embedded read-only as res::kBackgroundJpeg / res::kBackgroundJpegSize
// (see resources/picture.h). BACKGROUND_JPEG is the quoted path of the committed JPEG.
#define CAT(a, b) CAT_(a, b)
#define CAT_(a, b) a##b
#define SYM(name) CAT(__USER_LABEL_PREFIX__, name)
#define JPEG SYM(_ZN3res15kBackgroundJpegE)
#define JPEG_SIZE SYM(_ZN3res19kBackgroundJpegSizeE)

	.section .rdata,"dr"
	.globl JPEG
	.balign 4
JPEG:
	.incbin BACKGROUND_JPEG
.Ljpeg_end:
	.balign 4
	.globl JPEG_SIZE
JPEG_SIZE:
	.long .Ljpeg_end - JPEG
