# The Truelight cube reader, behind its header line.
folders="engine/kernels;engine/foundation;engine/geometry;engine/storage;engine/bigint;engine/settings;engine/script;engine/looks"
target=lut_truelight_fuzz
seconds=20
cmake_args=(-DCMAKE_CXX_FLAGS=-fconstexpr-steps=100000000)
fuzz_args=(-max_len=65536)

make_seeds() {
  local seeds="$1"
  { printf "\x00# iDims 3\n# oDims 3\n# width 2 2 2\n# lutLength 4\n# InputLUT\n0 0 0\n0.1 0.1 0.1\n0.5 0.5 0.5\n1 1 1\n# Cube\n"; for i in 0 1 2 3 4 5 6 7; do echo "0.$i 0.5 1"; done; echo "# End"; } > "$seeds/truelight"
}
