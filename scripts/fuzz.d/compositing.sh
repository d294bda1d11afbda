# Composition expressions over a fixed provider (frames A and B, LUT L, *grading1, *fwindow1), seeded with
# expressions of every token kind; the LUT folder is empty, so file names find nothing.
folders="platform/host;platform/gbr;engine/kernels;engine/foundation;engine/geometry;engine/storage;engine/bigint;engine/settings;engine/framebuffer;engine/text;engine/style;engine/markup;engine/script;engine/masks;engine/looks;engine/templates;engine/composition;engine/shaderops;engine/compositing"
target=compositing_fuzz
seconds=30
# The foundation's cipher tables are built at compile time, beyond clang's default step limit.
cmake_args=(-DCMAKE_CXX_FLAGS=-fconstexpr-steps=100000000)
fuzz_args=(-max_len=512)

make_seeds() {
  local seeds="$1"
  printf 'A|*grading1' > "$seeds/grading"
  printf 'A|B|*over 1|*flip' > "$seeds/over"
  printf 'A|L|*lut' > "$seeds/lut"
  printf 'A|*push|*rgb 0.1,0.2,0.3,1|*fade 0.5|*pop|*overp 0.5' > "$seeds/stack"
  printf 'A|*fwindow1|*stretchleftH 0.25|*flipv' > "$seeds/geometry"
  printf '?|A|*noop|*readout|missing.cube|*lut' > "$seeds/odd"
}
