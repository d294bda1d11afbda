# The colour transformation's text forms with scripts, and the script fallback of the LUT reader.
folders="engine/kernels;engine/foundation;engine/geometry;engine/storage;engine/bigint;engine/settings;engine/script;engine/looks"
target=lut_transform_fuzz
seconds=20
cmake_args=(-DCMAKE_CXX_FLAGS=-fconstexpr-steps=100000000)
fuzz_args=(-max_len=65536)

make_seeds() {
  local seeds="$1"
  printf '\x00<MORVEKScript>red = in * 0.5; if (in > 0.5) green = 1 - in;</MORVEKScript>' > "$seeds/script"
  printf '\x01GammaLog 1.7\nGammaDisplay = 2.2\nReferenceBlack 95\nReferenceWhite 685\nSoftClip 20\n' > "$seeds/params"
  printf '\x00BypassLUT yes\n' > "$seeds/bypass"
  { printf '\x00# table\nLUT: 2 4\n'; for i in 0 300 600 1023 0 10 20 30; do echo "$i"; done; } > "$seeds/table"
  printf '\x00Lookup(4, CSpline(1, 0@0, 1@1), JSpline(0, 0@0, 0.5@0.5, 1@1), Hermite(1, (0, 50, 50)@0, (1, -100, 100)@1), StepV(x, 2, 0@0, 1@1))' > "$seeds/lookup"
  { printf '\x00'; for i in 0 1 2 3 4 5 6 7; do echo "$((i * 100)) $((i * 9000)) 7"; done; } > "$seeds/columns"
  { printf '\x01LUT_1D_SIZE 3\n0 0 0\n0.5 0.5 0.5\n1 1 1\n'; } > "$seeds/cube1d"
}
