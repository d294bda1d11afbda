# Template file bytes as the shader manager reads them (plain, or enciphered behind
# "MVTP"), then parsed.
folders="platform/gbr;engine/kernels;engine/foundation;engine/geometry;engine/storage;engine/bigint;engine/settings;engine/framebuffer;engine/text;engine/style;engine/markup;engine/script;engine/masks;engine/looks;engine/templates"
target=template_file_fuzz
seconds=30
cmake_args=(-DCMAKE_CXX_FLAGS=-fconstexpr-steps=100000000)
fuzz_args=(-max_len=8192)

make_seeds() {
  local seeds="$1"
  printf '<shader name=g passes="MORVEK.Primary"><slider name=s default=2>' > "$seeds/plain"
  printf 'MVTP' > "$seeds/tag"
  printf 'MVTP0123456789abcdef0123456789abcdef' > "$seeds/blocks"
  printf 'MVTP0123456789abcdef0' > "$seeds/partial"
}
