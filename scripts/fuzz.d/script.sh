# The script compiler and interpreter, seeded with scripts of every statement kind.
folders="engine/kernels;engine/foundation;engine/geometry;engine/storage;engine/script"
target=script_fuzz
seconds=60
fuzz_args=(-max_len=4096)

make_seeds() {
  local seeds="$1"
  printf 'x = 10 - 2 + 3; y = 8 / 4 * 2;' > "$seeds/order"
  printf 'i = 0; while (i < 5) { if (i == 3) break; i = i + 1; }' > "$seeds/loop"
  printf 'red = clamp(in * 2, 0, 1); if (in > 0.5) red = 1; else { red = 0; }' > "$seeds/lut"
  printf 'a = 0x1f | 1.5d-3; v.z = max(a, pi) << 2; /* c */ b = !-v.z; // e' > "$seeds/lexical"
  printf 'q = 0; while (q < 2) { q = q + 1; if (q == 1) continue; r = log(q) % atan2(1, q); }' > "$seeds/continue"
}
