# The resource archive reader, seeded with small archives of images, a blob and a font header.
folders="engine/kernels;engine/foundation;engine/geometry;engine/storage;engine/settings;engine/framebuffer;engine/text;engine/style"
target=archive_fuzz
seconds=20
# The foundation's cipher tables are built at compile time, beyond clang's default step limit.
cmake_args=(-DCMAKE_CXX_FLAGS=-fconstexpr-steps=100000000)
fuzz_args=(-max_len=4096)

make_seeds() {
  local seeds="$1"
  # Header "MVRF", version 100, count; entries of tag, 32-byte name, offset; contents.
  entry() { printf '%s%s' "$1" "$2"; head -c $((32 - ${#2})) /dev/zero; printf "$3"; }
  { printf 'MVRF\x64\x00\x00\x00\x03\x00\x00\x00'
    entry SBMP a '\x84\x00\x00\x00'
    entry SBMP a@2X '\x98\x00\x00\x00'
    entry DATA b '\xa8\x00\x00\x00'
    printf '\x02\x00\x00\x00\x01\x00\x00\x00\x03\x00\x00\x00\x01\x02\x03\x04\x05\x06\x00\x00'
    printf '\x01\x00\x00\x00\x01\x00\x00\x00\x04\x00\x00\x00\x01\x02\x03\x04'
    printf 'skipblob'
  } > "$seeds/images.mvrf"
  { printf 'MVRF\x64\x00\x00\x00\x01\x00\x00\x00'
    entry FONT a '\x34\x00\x00\x00'
    printf '\x00\x01\x00\x00\x00\x04\x00\x80\x00\x03\x00\x70'
  } > "$seeds/font.mvrf"
}
