# The framing, floating-window and pan-and-scan readers, seeded with small sections (a first byte below 64 picks
# the window reader, 64 to 127 the pan and scan, anything else the framing).
folders="platform/gbr;engine/kernels;engine/foundation;engine/geometry;engine/storage;engine/bigint;engine/settings;engine/framebuffer;engine/masks"
target=reframing_fuzz
seconds=30
# The foundation's cipher tables are built at compile time, beyond clang's default step limit.
cmake_args=(-DCMAKE_CXX_FLAGS=-fconstexpr-steps=100000000)
fuzz_args=(-max_len=4096)

make_seeds() {
  local seeds="$1"
  printf '<framing>\n  <enable>"1"</enable>\n  <crop>"L10 T10 W50%%"</crop>\n  <resample>"fit W1920 H1080"</resample>\n  <pixelaspect>"1.333333333333333,1"</pixelaspect>\n  <outputfit>"2"</outputfit>\n  <outputsize>"W50%%"</outputsize>\n</framing>\n' > "$seeds/framing.xml"
  printf '\001<fwindow><lefteye><topleft>"1@0;2@10"</topleft><bottomleft>"3@5"</bottomleft></lefteye><RightEye><left>"4"</left></RightEye></fwindow>' > "$seeds/window.xml"
  printf '@<panandscan><transformation>"1,1,0,0,0@0;2@10"</transformation><crop>"L5"</crop><floatingwindow><lefteye><left>"2"</left></lefteye></floatingwindow><panconstraint>"2"</panconstraint></panandscan>' > "$seeds/panscan.xml"
  printf '<framing><ENABLE>"off"</ENABLE><other><x>"1"</x></other><outputfit>"4"</outputfit></framing>' > "$seeds/bad.xml"
}
