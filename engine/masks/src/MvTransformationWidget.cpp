#include "tinctor/masks/MvTransformationWidget.h"

#include <cfloat>
#include <cmath>

CMvTransformationWidget::CMvTransformationWidget(bool rotation, bool scaleAlt, bool adjust)
    : allowHandleRotation(rotation), hasAdjustHandle(adjust), hasScaleAltHandles(scaleAlt),
      centre{DBL_MAX, DBL_MAX}, angle(DBL_MAX) {
  const double origin[2] = {0.0, 0.0};
  SetPosition(origin, 0.0);
}

CMvTransformationWidget::CMvTransformationWidget(const CMvTransformationWidget& o)
    : allowHandleRotation(o.allowHandleRotation), hasAdjustHandle(o.hasAdjustHandle),
      hasScaleAltHandles(o.hasScaleAltHandles), centre{o.centre[0], o.centre[1]}, angle(o.angle),
      cosAngle(o.cosAngle), sinAngle(o.sinAngle),
      referenceCentre{o.referenceCentre[0], o.referenceCentre[1]},
      scaleUndo{o.scaleUndo[0], o.scaleUndo[1]}, scaleAltSum{o.scaleAltSum[0], o.scaleAltSum[1]},
      adjustSum(o.adjustSum), activePart(0), lastPointer{o.lastPointer[0], o.lastPointer[1]} {}

void CMvTransformationWidget::SetPosition(const double c[2], double a) {
  if (std::fabs(a - angle) > 1e-9) {
    scaleUndo[0] = scaleUndo[1] = 1.0;
    scaleAltSum[0] = scaleAltSum[1] = 0.0;
    adjustSum = 0.0;
  }
  if (std::fabs(c[0] - centre[0]) > 1e-9 || std::fabs(c[1] - centre[1]) > 1e-9) {
    referenceCentre[0] = c[0];
    referenceCentre[1] = c[1];
  }
  centre[0] = c[0];
  centre[1] = c[1];
  angle = a;
  cosAngle = std::cos(a);
  sinAngle = std::sin(a);
}
