# The element-only XML tag reader and the storage XML reader, seeded with small documents.
folders="engine/kernels;engine/foundation;engine/geometry;engine/storage"
target=xmltags_fuzz
seconds=30
fuzz_args=(-max_len=65536)

make_seeds() {
  local seeds="$1"
  printf '<?xml version="1.0" ?>\n\n<values>\n  <Gamma>"2.2"</Gamma>\n  <Window>\n    <Width>"800"</Width>\n  </Window>\n</values>\n' > "$seeds/storage.xml"
  printf '<list><property><name>"a"</name><value>"1"</value><weak>"1"</weak></property></list>' > "$seeds/properties.xml"
  printf '<!-- c -->\r\n<a>\r\n <b> bare value </b>\r\n <c>"quoted\r\nlines"</c>\r\n</A>' > "$seeds/crlf.xml"
  printf '<a><b></a>' > "$seeds/mismatch.xml"
}
