# One layer element with a mask and parameters.
folders="platform/gbr;engine/kernels;engine/foundation;engine/geometry;engine/storage;engine/bigint;engine/settings;engine/script;engine/masks;engine/looks"
target=grading_shader_fuzz
seconds=20
cmake_args=(-DCMAKE_CXX_FLAGS=-fconstexpr-steps=100000000)
fuzz_args=(-max_len=16384)

make_seeds() {
  local seeds="$1"
  printf '%b' '<shader><name>"Sharpen"</name><opacity>"0.5"</opacity><mask>"2"</mask><shadermask><midpoint>"40"</midpoint></shadermask><parameters><Amount>"N0.3"</Amount><big$$_gain>"x"</big$$_gain></parameters></shader>' > "$seeds/shader"
}
