# The .cube reader (and whatever text follows it in the order of readers).
folders="engine/kernels;engine/foundation;engine/geometry;engine/storage;engine/bigint;engine/settings;engine/script;engine/looks"
target=lut_cube_fuzz
seconds=20
cmake_args=(-DCMAKE_CXX_FLAGS=-fconstexpr-steps=100000000)
fuzz_args=(-max_len=65536)

make_seeds() {
  local seeds="$1"
  { printf "\x00TITLE \"t\"\nDOMAIN_MIN 0 0 0\nDOMAIN_MAX 1 1 1\nLUT_3D_SIZE 2\n"; for i in 0 1 2 3 4 5 6 7; do echo "0.$i 0.5 1"; done; } > "$seeds/cube3d"
  { printf "\x00LUT_1D_INPUT_RANGE 0 2\nLUT_1D_SIZE 3\n0 0 0\n0.5 0.5 0.5\n1 1 1\n"; } > "$seeds/cube1d"
}
