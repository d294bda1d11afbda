# The template parser over arbitrary text: every element, script blocks plain and
# enciphered, conditional pass lists, lookup tables baked from the parsed values.
folders="platform/gbr;engine/kernels;engine/foundation;engine/geometry;engine/storage;engine/bigint;engine/settings;engine/framebuffer;engine/text;engine/style;engine/markup;engine/script;engine/masks;engine/looks;engine/templates"
target=template_text_fuzz
seconds=60
cmake_args=(-DCMAKE_CXX_FLAGS=-fconstexpr-steps=100000000)
fuzz_args=(-max_len=8192)

make_seeds() {
  local seeds="$1"
  printf '<shader name=g passes="t ? a;b : c" secondpass=f MinPixelSize=2><slider name=t default=1 noop=1>' > "$seeds/shader"
  printf '<colorwheel name=lift.x default="0.5, 0.25"><hwvector name="a, b.y, c"><extern name=e default="1,2,3,4">' > "$seeds/colours"
  printf '<rangecontrol name=h enable=en range=r tolerance=t invert=i defaultinvert=1><tabbar tabs="A,B" default=B>' > "$seeds/range"
  printf '<texture name=x unit=2 type=rect wrapx=wrap><texturelist name=l unit=1 default=""></SHADER></SLIDER>' > "$seeds/textures"
  printf '<lut name=z unit=2><lookup lut=z function=LowMidHigh variables="lo,hi" swizzle="0r,0g,1b">' > "$seeds/lut"
  printf '<lookup lut=z function=Exposure variables="a,b,c,d,e,f,g,h,i,j,k,l,m,n,o,p,q" swizzle="0r,0g,0b,0a">' >> "$seeds/lut"
  printf '<slider name=a default=2><MORVEKcript>x = a * 2; y = x > 1 ? 1 : 0;</MORVEKcript>' > "$seeds/script"
  printf '<MORVEKcript>X0123456789abcdefABCDEFGHIJKLMNOPQRSTUV</MORVEKcript><MORVEKSCRIPT>00112233445566778899AABBCCDDEEFF</MORVEKSCRIPT>' > "$seeds/cipher"
}
