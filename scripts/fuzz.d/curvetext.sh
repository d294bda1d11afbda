# The curve text readers (and the crop and scale command parsers), seeded with
# curve texts of every mode. The first byte of an input picks the reader.
folders="engine/kernels;engine/foundation;engine/geometry"
target=curvetext_fuzz
seconds=30
fuzz_args=(-max_len=8192)

make_seeds() {
  local seeds="$1" i=0 text
  for text in "5" "linear,value:0@0;10@10" "hermite,value:1/0.5|0.25@0;2/0|0!@10" \
              "Catmull-Rom,Value:1@0" "cubic,mirror:1@0;4@2;2@3;5@7" "1,2@0;3@1" \
              "hermite,slope:1/0|0!,2/0|0@5;4/1|2,x,6/0|0@6" "non-overshoot,offset:0@0;10@1;10@2" \
              "L10 T20 W50% H50%" "16:9" "fit W1920 H1080" "w100 50"; do
    # Selector bytes: 0 one curve, 2 three curves, 3 crop and scale.
    printf '\x00%s' "$text" > "$seeds/one-$i"
    printf '\x0d%s' "$text" > "$seeds/hermite-$i"
    printf '\x02%s' "$text" > "$seeds/multi-$i"
    printf '\x03%s' "$text" > "$seeds/command-$i"
    i=$((i + 1))
  done
}
