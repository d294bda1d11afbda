# The 3DL family reader, behind a 3DMESH line.
folders="engine/kernels;engine/foundation;engine/geometry;engine/storage;engine/bigint;engine/settings;engine/script;engine/looks"
target=lut_3dl_fuzz
seconds=20
cmake_args=(-DCMAKE_CXX_FLAGS=-fconstexpr-steps=100000000)
fuzz_args=(-max_len=65536)

make_seeds() {
  local seeds="$1"
  { printf "\x00Mesh 1 10\n0 10 512 1023\n"; for i in $(seq 0 26); do echo "$i 500 1000"; done; } > "$seeds/mesh"
  { printf "\x00# LUT_SIZE : 3 3 3\n"; for i in $(seq 0 26); do echo "$i 500 1000"; done; } > "$seeds/lutsize"
  { printf "\x00# entries = 2\n0 341 682 1023\n"; for i in $(seq 0 26); do echo "$i 500 4000"; done; } > "$seeds/entries"
}
