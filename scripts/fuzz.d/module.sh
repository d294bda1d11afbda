# The clip reader's own parsing (ANC elements and their reassembly, dark-property values,
# the essence locator over crafted partitions and index segments), seeded from clips of
# the clip writer.
folders="platform/host;platform/zel;platform/smdk;platform/rawdev;Src;tools/clipgen"
target=module_fuzz
seconds=30
fuzz_args=(-max_len=65536)

make_seeds() {
  local seeds="$1" clips=""
  # Modes 0 (ANC), 1 (dark values) and 2 (locator), so the corpus is never empty.
  printf '\x00\x00\x00' > "$seeds/anc-empty"
  printf '\x01\x01\x02\x07\x01\x02' > "$seeds/dark-bytes"
  printf '\x02\x00\x00' > "$seeds/locator-empty"
  if nice cmake --build "$build" -j "$jobs" --target clipgen >/dev/null 2>&1 && [ -x "$build/bin/clipgen" ]; then
    local i=0 opts
    for opts in "--channels 1" "--channels 2 --body-partitions 2" "--udam 2 --channels 0" \
                "--camera f55 --size 2048x1080 --channels 1 --rate 30000/1001" "--broken anc-seq --channels 0"; do
      # shellcheck disable=SC2086
      if "$build/bin/clipgen" -o "$seeds/clip-$i.mxf" --frames 3 --payload-size 16x8 --sample-bits 12 \
           --packing 12p $opts >/dev/null 2>&1; then
        clips="$clips:$seeds/clip-$i.mxf"
      fi
      rm -f "$seeds/clip-$i.mxf.json"
      i=$((i + 1))
    done
  fi
  if [ -n "$clips" ]; then
    MODULE_FUZZ_SEEDS="$seeds" MODULE_FUZZ_CLIPS="${clips#:}" "$build/bin/$target" || true
    rm -f "$seeds"/clip-*.mxf
  fi
}
