# The markup reader, layout and background drawing over arbitrary text; the
# first byte picks the target scale, the condition answer, clip, offsets and mode.
folders="engine/kernels;engine/foundation;engine/geometry;engine/storage;engine/bigint;engine/settings;engine/framebuffer;engine/text;engine/style;engine/markup"
target=markup_fuzz
seconds=60
# The foundation's cipher tables are built at compile time, beyond clang's default step limit.
cmake_args=(-DCMAKE_CXX_FLAGS=-fconstexpr-steps=100000000)
fuzz_args=(-max_len=4096)

make_seeds() {
  local seeds="$1"
  printf '\x00a&amp;b<b>c</b><h1>T</h1><BR><TAB><SETTAB 50%%><X 5><Y 7%%><RESETTABS>' > "$seeds/styles.txt"
  printf '\x03<IF>one<IF>in<ELSE>out</IF><ELSE>two</IF>three<IF>open<ELSE' > "$seeds/if.txt"
  printf '\x05<MORVEKSCRIPT>x=1;</MORVEKSCRIPT><morvekcript>y</b></MORVEKCRIPT>' > "$seeds/script.txt"
  printf '\x4c<TEXTBOX position="L10 T5 W50%% H60%%" border="1 2" halign=center valign=bottom fill=red>' > "$seeds/box.txt"
  printf '<TEXTBOX position="R3 B2">x</TEXTBOX></TEXTBOX><BORDER 1 2 3>' >> "$seeds/box.txt"
  printf '\x89<LINE over 0 0 100%% 0 255,0,0><RECT 1 2 3 4 x><FILLRECT 1 2 3 4 blue><FG 1,2,3><BG 4>' > "$seeds/draw.txt"
  printf '\xd1<IMG src=res:x border=2 align=top><a href=u>l</a><center>c</center><u>' > "$seeds/img.txt"
}
