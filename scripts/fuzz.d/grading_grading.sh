# The grading element read by the grading factory, written and read back.
folders="platform/gbr;engine/kernels;engine/foundation;engine/geometry;engine/storage;engine/bigint;engine/settings;engine/script;engine/masks;engine/looks"
target=grading_grading_fuzz
seconds=20
cmake_args=(-DCMAKE_CXX_FLAGS=-fconstexpr-steps=100000000)
fuzz_args=(-max_len=16384)

make_seeds() {
  local seeds="$1"
  printf '%b' '<Grading><selectedlayer>"1"</selectedlayer><shader><name>"Primary"</name><customname>"a &amp; b"</customname><parameters><Gain>"D1"</Gain><Lift>"0.2"</Lift></parameters></shader><shader><name>"__GroupBegin"</name><linked>"1"</linked></shader></Grading>' > "$seeds/grading"
}
