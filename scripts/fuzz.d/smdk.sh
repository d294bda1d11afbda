# The MXF reader of the library stand-in, seeded with tiny clips from clipgen and FFmpeg.
folders="platform/smdk;tools/clipgen"
target=smdk_fuzz
seconds=60
cmake_args=(-DSMDK_FUZZ=ON)
fuzz_args=(-max_len=262144)

make_seeds() {
  local seeds="$1"
  # A bare header partition pack, so the corpus is never empty.
  printf '\x06\x0e\x2b\x34\x02\x05\x01\x01\x0d\x01\x02\x01\x01\x02\x04\x00\x00' > "$seeds/bare-pack"
  if nice cmake --build "$build" -j "$jobs" --target clipgen >/dev/null 2>&1 && [ -x "$build/bin/clipgen" ]; then
    local i=0 opts
    for opts in "--channels 1" "--channels 0 --metadata off" "--channels 2 --body-partitions 2" \
                "--udam 2 --channels 1 --rate 30000/1001 --timecode 01:00:00;00" "--broken vbr-index --channels 1"; do
      # shellcheck disable=SC2086
      "$build/bin/clipgen" -o "$seeds/clipgen-$i.mxf" --frames 2 --payload-size 4x2 --sample-bits 12 \
        --packing 12p $opts >/dev/null 2>&1 || true
      rm -f "$seeds/clipgen-$i.mxf.json"
      i=$((i + 1))
    done
  fi
  if command -v ffmpeg >/dev/null 2>&1; then
    ffmpeg -v error -nostdin -y -f lavfi -i testsrc=size=16x16:rate=25 -f lavfi -i sine=sample_rate=48000 \
      -t 0.2 -c:v mpeg2video -c:a pcm_s16le -f mxf "$seeds/ffmpeg-av.mxf" || true
    ffmpeg -v error -nostdin -y -f lavfi -i testsrc=size=16x16:rate=25 -t 0.12 -c:v mpeg2video \
      -f mxf "$seeds/ffmpeg-v.mxf" || true
  fi
}
