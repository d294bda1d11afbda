# Keyframe elements, one after another, read into an animation.
folders="platform/gbr;engine/kernels;engine/foundation;engine/geometry;engine/storage;engine/bigint;engine/settings;engine/script;engine/masks;engine/looks"
target=grading_keyframe_fuzz
seconds=20
cmake_args=(-DCMAKE_CXX_FLAGS=-fconstexpr-steps=100000000)
fuzz_args=(-max_len=16384)

make_seeds() {
  local seeds="$1"
  printf '%b' '<keyframe><time>"2.5"</time><tween>"1"</tween><easein>"0.5"</easein><easeout>"2"</easeout><selectedlayer>"0"</selectedlayer><shader><name>"Primary"</name><parameters><Gain>"D1"</Gain></parameters></shader></keyframe><keyframe><time>"0"</time></keyframe>' > "$seeds/keyframe"
}
