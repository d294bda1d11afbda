# The packed 10-bit 3LUT form; the first byte picks the byte order, the rest is the file image behind the magic.
folders="engine/kernels;engine/foundation;engine/geometry;engine/storage;engine/bigint;engine/settings;engine/script;engine/looks"
target=lut_3lut_fuzz
seconds=20
cmake_args=(-DCMAKE_CXX_FLAGS=-fconstexpr-steps=100000000)
fuzz_args=(-max_len=65536)

make_seeds() {
  local seeds="$1"
  { printf "\x01"; printf "XXXX\x00\x00\x03\x2c"; head -c 760 /dev/zero; printf "\x00\x01"; head -c 42 /dev/zero; head -c 108 /dev/zero; } > "$seeds/big_bits1"
  { printf "\x00"; printf "XXXX\x2c\x03\x00\x00"; head -c 760 /dev/zero; printf "\x02\x00"; head -c 42 /dev/zero; head -c 500 /dev/zero; } > "$seeds/little_bits2"
}
