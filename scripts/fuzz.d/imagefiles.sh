# The bitmap and TGA readers, seeded with small files of every depth and
# compression that FFmpeg and ImageMagick write.
folders="engine/kernels;engine/foundation;engine/geometry;engine/storage;engine/settings;engine/framebuffer"
target=imagefiles_fuzz
seconds=60
cmake_args=(-DCMAKE_CXX_FLAGS=-fconstexpr-steps=100000000)
fuzz_args=(-max_len=65536)

make_seeds() {
  local seeds="$1" fmt
  # A bare header, so the corpus is never empty.
  printf 'BM\x3a\x00\x00\x00\x00\x00\x00\x00\x36\x00\x00\x00\x28\x00\x00\x00\x01\x00\x00\x00\x01\x00\x00\x00\x01\x00\x18\x00\x00\x00\x00\x00\x04\x00\x00\x00\x00\x00\x00\x00\x00\x00\x00\x00\x00\x00\x00\x00\x00\x00\x00\x00\x01\x02\x03\x00' > "$seeds/bare.bmp"
  command -v ffmpeg >/dev/null 2>&1 || return 0
  ffmpeg -v error -y -f lavfi -i testsrc=size=11x5 -frames:v 1 "$seeds/src.png" || return 0
  for fmt in bgr24 bgra rgb555 rgb565 pal8 gray monob; do
    ffmpeg -v error -y -i "$seeds/src.png" -pix_fmt "$fmt" "$seeds/$fmt.bmp" || true
  done
  if command -v convert >/dev/null 2>&1; then
    convert "$seeds/src.png" -colors 16 -compress RLE "BMP3:$seeds/rle8.bmp" || true
    convert "$seeds/src.png" -compress none "$seeds/plain.tga" || true
  fi
  rm -f "$seeds/src.png"
}
