#pragma once
#include <QString>

// Gauss–Krüger projection (transverse Mercator, scale 1 on the central
// meridian) forward and inverse, for the two datums the coordinate window
// offers: Beijing 1954 on the Krasovsky ellipsoid (a = 6378245 m,
// 1/f = 298.3) and Xi'an 1980 on the IAG-75 ellipsoid (a = 6378140 m,
// 1/f = 298.257). Angles in and out are D.MMSS numbers; plane x is the
// northing, y the easting from the central meridian L0 (negative to the
// west, plus 500 km when the false easting is asked for).
//
// Method. No ellipsoid parameters, no iteration and no zone arithmetic:
// each ellipsoid has fixed closed-form series whose coefficients are
// numbers in c = cos²B, as Chinese control-survey textbooks print them.
// With l = L - L0 in radians:
//
//   forward  x = K·B - (a0 - (0.5 + (a4 + a6·l²)·l²)·l²·N)·sinB·cosB
//            y = (1 + (a3 + a5·l²)·l²)·l·N·cosB
//   inverse  β = x / K,  Bf = β + (A0 + (A1 + (A2 + 22·cos²β)·cos²β)·cos²β)·1e-10·sinβ·cosβ
//            Z = y / (Nf·cosBf)
//            B = Bf - (1 - (b4 - k·Z²)·Z²)·Z²·b2,  l = (1 - (b3 - b5·Z²)·Z²)·Z
//
// K is the meridian arc per radian of latitude, N and Nf the radius of the
// prime vertical at B and at the footpoint Bf, a0..a6 and b2..b5 short
// polynomials in c (gauss.cpp holds them). Every coefficient is kept digit
// for digit as published, also where the directions and the ellipsoids
// round differently (the IAG-75 inverse Nf has 21565.047, 109.003, 0.612
// against the forward's 21565.045, 108.996, 0.603; the Krasovsky b3 has six
// digits, the rest seven), and every polynomial is evaluated in its printed
// nesting, so that results agree with the published figures to their last
// digit. The series stop at l⁶ in x, l⁵ in y, Z⁶ in B and Z⁵ in l.
//
// Accuracy, against PROJ 9.1's tmerc (cct, +k=1, +ellps=krass or IAU76,
// its default Poder/Engsager algorithm, a sixth-order Krüger series) on
// latitudes 0°..80° north (three in each degree) and longitudes
// every 6' out to 12° from the meridian. Forward: the largest difference in
// x or y. Inverse: of a point PROJ projected, the difference in B or in L
// of the D.MMSS result as a distance on the ground (1" = 30.87 m, times
// cos B for L). North and south mirror each other.
//
//   |L - L0|   Krasovsky forward / inverse    IAG-75 forward / inverse
//     0°             0.5 mm / 0.2 mm                0.9 mm / 3.3 mm
//   <= 1.5°          0.5 mm / 0.6 mm                0.9 mm / 3.3 mm
//   <= 3°            0.6 mm / 2.6 mm                0.9 mm / 3.6 mm
//   <= 4.5°          3.4 mm / 14 mm                 3.6 mm / 6.9 mm
//   <= 6°            17 mm  / 63 mm                 18 mm  / 48 mm
//   <= 9°            0.23 m / 0.83 m                0.23 m / 0.83 m
//   <= 12°           1.6 m  / 6.4 m                 1.6 m  / 6.4 m
//
// So a 3° zone holds to a few millimetres and the edge of a 6° zone to a
// few centimetres. The IAG-75 inverse carries a latitude bias of about
// 1e-4" (3 mm) even on the meridian, largest at low latitudes: the
// footpoint series has whole-number coefficients. tests/coords/
// test_proj_check.cpp keeps the forward within 1 mm and the inverse within
// 2e-4" (latitude) and 1e-4" (longitude) for 18°..53° and 3.5° from L0.
//
// Domain. Meant for points within a zone of 3° or 6°; beyond it the
// truncated series part from the projection as shown (decimetres at 9°,
// metres at 12°), and nothing warns. No argument is range-checked: a
// D.MMSS value with 60 or more minutes or seconds simply adds them in,
// south and west are negative angles with the sign on the whole angle, and
// the series run to the poles. Only a result that is no finite number (an
// x far past the pole, where cos Bf is zero) fails, with error 6.
//
// Example (Krasovsky, 500 km false easting):
//   double x, y;
//   ZuoBiaoZhengSuan(30.3, 114.2, 114, x, y, Series::Krasovsky, true);
//   // x = 3375648.9585, y = 532000.2685 (PROJ: 3375648.9581, 532000.2685)
//   double B, L;
//   ZuoBiaoFanSuan(x, y, 114, B, L, Series::Krasovsky, true);
//   // B = 30.3000000020, L = 114.2000000000
//
// Reference for the check: the Krüger series to sixth order in the third
// flattening, as in C. F. F. Karney, "Transverse Mercator with an accuracy
// of a few nanometers", J. Geodesy 85, 475-485 (2011); PROJ's tmerc
// evaluates a series of that order.
namespace kelvor::coords {

// 3.14159265358979, not the full double: the published figures depend on it.
inline constexpr double Pi = 3.14159265358979;

enum class Series {
    Krasovsky, // "北京54坐标系"
    Iag75      // any other datum text
};

// The series a datum box selects: Krasovsky only for exactly "北京54坐标系".
Series seriesForDatum(const QString& datumText);

// What the window's controls decide for one computation: the forward step
// follows the target datum, the inverse step the source datum.
struct Projection {
    Series forward = Series::Krasovsky;
    Series inverse = Series::Krasovsky;
    bool falseEasting = false; // y carries 500 km
};

// D.MMSS to radians, without range checks (30.6000 reads as 31°). The sign
// applies to the whole angle: -30.3000 is the mirror of 30.3000.
double AngleChangeToRadian(double angle);
// Radians to whole degrees, whole minutes and seconds with fraction.
void DuMenMiao(double angle, double& du, double& fen, double& miao);
// Radians to D.MMSS, sign kept, seconds not rounded.
double RadianChangeToAngle(double radian);

// Forward: B, L, L0 in D.MMSS to x, y in metres. Raises error 6 when the
// result is not a finite number.
void ZuoBiaoZhengSuan(double inputOfB, double inputOfL, double inputOfL0, double& returnOfx,
                      double& returnOfy, Series series, bool falseEasting);
// Inverse: x, y in metres and L0 in D.MMSS to B, L in D.MMSS. Raises error 6
// when the result is not a finite number.
void ZuoBiaoFanSuan(double inputOfx, double inputOfy, double inputOfL0, double& returnOfB,
                    double& returnOfL, Series series, bool falseEasting);

// Inverse with L0 (source series), then forward with L0new (target series);
// B and L pass between the steps as D.MMSS numbers.
void changeZone(double x, double y, double l0, double l0new, const Projection& p, double& newX,
                double& newY);

} // namespace kelvor::coords
