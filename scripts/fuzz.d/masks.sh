# The mask reader, seeded with masks of every form the writer makes: linear
# and animated points, two point sets, the parametric kind and odd elements.
folders="platform/gbr;engine/kernels;engine/foundation;engine/geometry;engine/storage;engine/bigint;engine/settings;engine/masks"
target=maskxml_fuzz
seconds=30
fuzz_args=(-max_len=8192)

make_seeds() {
  local seeds="$1"
  local pt='<point><inner>"keep-const,value:10!,20!@0;12,22@5"</inner><falloffweight>"0.25"</falloffweight><detached>"linear,value:1@0"</detached><outer>"15,25"</outer><spline>"1"</spline></point>'
  printf '<Mask><name>"a &amp; b"</name><activecontour>"0"</activecontour><width>"1920"</width><height>"1080"</height><contour><positive>"1"</positive>%s<point><inner>"30,40"</inner></point><point><inner>"5,60"</inner></point></contour></Mask>' "$pt" > "$seeds/linear.xml"
  printf '<Mask><contour>%s<nextset>"10"</nextset><point><inner>"1,1"</inner><falloff>"-0.3"</falloff></point></contour><contour><positive>"0"</positive></contour></Mask>' "$pt" > "$seeds/sets.xml"
  printf '<Mask><name>"v"</name><midpoint>"62.5"</midpoint><roundness>"-10"</roundness><feather>"50"</feather></Mask>' > "$seeds/vignette.xml"
  printf '<Mask><contour><point><inner>"1,2"</inner><future><a>"1"</a></future></point></contour><other><x>"1"</x></other></Mask>' > "$seeds/unknown.xml"
}
