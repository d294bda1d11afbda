# ASC CDL text: the first ColorCorrection.
folders="platform/gbr;engine/kernels;engine/foundation;engine/geometry;engine/storage;engine/bigint;engine/settings;engine/script;engine/masks;engine/looks"
target=grading_cdl_fuzz
seconds=20
cmake_args=(-DCMAKE_CXX_FLAGS=-fconstexpr-steps=100000000)
fuzz_args=(-max_len=16384)

make_seeds() {
  local seeds="$1"
  printf '%b' '<ColorCorrectionCollection><ColorCorrection id="a"><SOPNode><Slope>1 2 3</Slope><Offset>0 0.1 0</Offset><Power>1 1 2</Power></SOPNode><SatNode><Saturation>0.5</Saturation></SatNode></ColorCorrection></ColorCorrectionCollection>' > "$seeds/cdl"
}
