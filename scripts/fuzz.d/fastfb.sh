# The fast frame buffer's import from and export to caller memory, with
# conversions, resizing, flips, rectangles, canvas and shape changes, exports
# into other buffers, mosaics and replayed recipes between, over small buffers
# and rows of exact length.
folders="engine/kernels;engine/foundation;engine/geometry;engine/storage;engine/bigint;engine/settings;engine/framebuffer"
target=fastfb_fuzz
seconds=30
cmake_args=(-DCMAKE_CXX_FLAGS=-fconstexpr-steps=100000000)
fuzz_args=(-max_len=4096)

make_seeds() {
  local seeds="$1" kind
  # Width, height, planar, depth, layout, order, bottomUp, mirrored (two bytes
  # each), then the import's choices and the pixel bytes.
  for kind in 00 03 04 08 0d 1b 1d 22; do
    printf "\x00\x10\x00\x02\x00\x00\x00\x00\x00\x03\x00\x00\x00\x01\x00\x01\x00\x${kind}\x00\x00\x00\x01" > "$seeds/packed-$kind"
    printf "\x00\x07\x00\x01\x00\x01\x00\x00\x00\x0e\x00\x00\x00\x01\x00\x01\x00\x${kind}\x00\x00\x00\x01" > "$seeds/planar-$kind"
  done
  head -c 600 /dev/zero | tr '\0' '\x5a' >> "$seeds/packed-1b"
}
