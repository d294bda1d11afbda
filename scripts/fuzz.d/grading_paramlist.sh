# Parameter lists in script-assignment form.
folders="platform/gbr;engine/kernels;engine/foundation;engine/geometry;engine/storage;engine/bigint;engine/settings;engine/script;engine/masks;engine/looks"
target=grading_paramlist_fuzz
seconds=20
cmake_args=(-DCMAKE_CXX_FLAGS=-fconstexpr-steps=100000000)
fuzz_args=(-max_len=16384)

make_seeds() {
  local seeds="$1"
  printf '%b' 'a="1";b$$_c="x$$'\''y";d = 2 ; e;"f=g"=h' > "$seeds/paramlist"
}
