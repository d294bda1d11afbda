# The engine's binary LUT forms; the first byte picks MVTX, VLX2 or VLX3 and, in its top bits, the required dimension.
folders="engine/kernels;engine/foundation;engine/geometry;engine/storage;engine/bigint;engine/settings;engine/script;engine/looks"
target=lut_binary_fuzz
seconds=20
cmake_args=(-DCMAKE_CXX_FLAGS=-fconstexpr-steps=100000000)
fuzz_args=(-max_len=65536)

make_seeds() {
  local seeds="$1"
  # Magic chooser, then size, dimension, enciphered (and a VLX domain), then RGB triples.
  { printf "\x00\x02\x00\x00\x00\x01\x00\x00\x00\x00\x00\x00\x00"; head -c 24 /dev/zero; } > "$seeds/mvtx_table"
  { printf "\x01\x02\x00\x00\x00\x03\x00\x00\x00\x00\x00\x00\x00"; head -c 24 /dev/zero; printf "\x00\x00\x80\x3f\x00\x00\x80\x3f\x00\x00\x80\x3f"; head -c 96 /dev/zero; } > "$seeds/vlx2_cube"
  { printf "\x02\x02\x00\x00\x00\x03\x00\x00\x00\x01\x00\x00\x00"; head -c 24 /dev/zero; head -c 96 /dev/zero; } > "$seeds/vlx3_enciphered"
}
