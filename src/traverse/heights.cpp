/*
 * Computes the trigonometric heights of the traverse. For each leg from station k to k+1 it
 * derives a fore and a back height difference from the vertical angle, the distance and the
 * instrument and target heights, each plus a curvature term f. The leg's mean (the mean of the two
 * absolute differences, carrying the fore sign) is summed from B's height and compared with C's to
 * give the misclosure fh. That misclosure is then spread over the legs in proportion to their
 * lengths. reciprocalLimit supplies each leg's allowed fore/back disagreement for the grade.
 */
#include "heights.h"

#include "data_file.h"
#include "rounding.h"

#include "routines/routines.h"

#include <cmath>

namespace kelvor::traverse {

double reciprocalLimit(const QString& gradeCode, double S)
{
    double perKm = 0;
    double fixed = 0;
    if (gradeCode == QLatin1String("8") || gradeCode == QLatin1String("qi_ta")) {
        perKm = 0.1;
        fixed = 0.01;
    } else if (gradeCode == QLatin1String("tugen1") || gradeCode == QLatin1String("tugen2")) {
        perKm = 0.4;
        fixed = 0.04;
    } else {
        return 0;
    }
    return S > 100 ? roundThrough(S * perKm / 1000, QStringLiteral("###.####")) : fixed;
}

Heights computeHeights(const TraverseData& data, const std::vector<double>& S, double sumS,
                       const QString& gradeCode, std::optional<double> fhAllowed)
{
    const QString p4 = QStringLiteral("###.####");
    Heights h;
    const int N = data.N;
    for (int k = 1; k <= N - 1; ++k) {
        const DataStation& st = data.station(k);
        const double s = S[size_t(k - 1)];
        HeightLeg leg;
        // f = s² * 0.89 / (2 * 6363260); for s = 1000 this is about 0.070, added to both fore and
        // back before rounding.
        leg.f = s * (s * 0.89) / 6363260 / 2;
        const double af = DmsToRadians(StrictNumber(st.foreVertical));
        const double ab = DmsToRadians(StrictNumber(st.backVertical));
        leg.fore = roundThrough(leg.f + (s * std::tan(af) + LeadingNumber(st.foreInstrument)
                                         - LeadingNumber(st.foreTarget)), p4);
        leg.back = roundThrough(leg.f + (s * std::tan(ab) + LeadingNumber(st.backInstrument)
                                         - LeadingNumber(st.backTarget)), p4);
        leg.limit = reciprocalLimit(gradeCode, s);
        leg.d = roundThrough(std::fabs(leg.fore) - std::fabs(leg.back), p4);
        // The mean is taken of magnitudes, so a fore -12.3456 and a back 12.3460 give 12.3458,
        // which is then signed negative after the fore.
        leg.mean = roundThrough((std::fabs(leg.fore) + std::fabs(leg.back)) / 2, p4);
        if (leg.fore < 0)
            leg.mean = -leg.mean;
        leg.flagged = std::fabs(leg.d) > std::fabs(leg.limit);
        h.legs.push_back(leg);
    }

    const double bh = StrictNumber(data.startStation.h);
    const double ch = StrictNumber(data.endStation.h);
    double sum = 0;
    for (const HeightLeg& leg : h.legs)
        sum += leg.mean;
    h.fh = roundThrough(bh + sum - ch, p4);
    // kh is the correction per metre: fh = 0.02 over sumS = 2000 gives -0.00001, so a 500 m leg
    // gets v = -0.005.
    const double kh = -h.fh / sumS;

    h.H.push_back(float(bh));
    // Each height is rounded to four places and then held as a float, and the next leg builds on
    // that held value rather than on an unrounded running sum.
    double carried = bh; // the first leg starts from B as read, later ones from the height held
    for (int k = 1; k <= N - 1; ++k) {
        HeightLeg& leg = h.legs[size_t(k - 1)];
        leg.v = float(roundThrough(kh * S[size_t(k - 1)], p4));
        h.H.push_back(float(roundThrough(carried + leg.mean + double(leg.v), p4)));
        carried = double(h.H.back());
    }
    // The last height is forced to C's height as read, so the leg rounding cannot leave the end
    // point off the known value.
    h.H.back() = float(ch);
    // Compared in centimetres; when no allowed value is given the limit is 0, so any nonzero fh is
    // flagged.
    h.fhFlagged = std::fabs(100 * h.fh) > std::fabs(100 * fhAllowed.value_or(0.0));
    return h;
}

} // namespace kelvor::traverse
