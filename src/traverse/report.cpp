/*
 * Formats the adjustment report (.CG) as a list of lines. The report runs through the settings
 * header, the known points, observations, verticals, the plane and height adjustment tables, and
 * the precision summary. Each table row is laid out through the column tables in report_layout.h.
 * Texts come as read from TraverseData and numbers from an Adjustment computed elsewhere.
 * ReportSettings supplies the header names and the decimals used for coordinates and heights. The
 * file also builds the coordinate lines of the intermediate stations and the watch lines (B, the
 * intermediates, then C).
 */
#include "report.h"

#include "adjust.h"
#include "data_file.h"
#include "rounding.h"
#include "report_layout.h"

#include "routines/routines.h"
#include "platform/errors.h"
#include "platform/settings.h"

#include <cmath>

namespace kelvor::traverse {

namespace {

QString FF(double v, int n, int plus = 0) { return FormatFixed(v, n, plus); }
QString FF(const QString& v, int n, int plus = 0) { return FormatFixed(v, n, plus); }
QString PR(const QString& v, int width) { return PadRight(v, width); }
QString blanks(int n) { return QString(n, QLatin1Char(' ')); }
QString line(const char16_t* text) { return QString::fromUtf16(text); }

int decimalsSetting(const QString& text)
{
    // A decimals setting is rounded to a whole number, so "3.4" gives 3, and a negative value
    // raises InvalidArgument.
    const double v = std::nearbyint(StrictNumber(text));
    if (v < 0)
        raise(err::InvalidArgument);
    return int(v);
}

} // namespace

ReportSettings ReportSettings::read(const SettingsStore& settings)
{
    ReportSettings rs;
    rs.gongcheng = settings.ReadSetting(setting::gongcheng);
    rs.danwei = settings.ReadSetting(setting::danwei);
    rs.zbxt = settings.ReadSetting(setting::zbxt);
    rs.gcxt = settings.ReadSetting(setting::gcxt);
    rs.zyjd = settings.ReadSetting(setting::zyjd);
    // qwPm sets the decimals of the X and Y coordinates and qwGc those of the heights, as used in
    // the tables below.
    rs.qwPm = decimalsSetting(settings.ReadSetting(setting::QW_PM));
    rs.qwGc = decimalsSetting(settings.ReadSetting(setting::QW_GC));
    return rs;
}

QString angularMisclosureText(const Adjustment& adj)
{
    const QString dms = FormatPattern(DegreesToDms(adj.wa), QStringLiteral("###.#######"));
    // A DMS text that reads as zero gives 0 seconds without going through addmiao.
    const double seconds = readRounded(dms) == 0 ? 0.0 : LeadingNumber(addmiao(dms));
    QString text = FF(seconds, 2, 1);
    const double allowed = adj.grade.waAllowed ? readRounded(*adj.grade.waAllowed) : 0.0;
    // "**" marks a misclosure over the allowed value; with no allowed value the limit is 0, so any
    // nonzero one is marked.
    if (std::fabs(LeadingNumber(text)) > allowed)
        text += QStringLiteral("**");
    return text;
}

QString heightMisclosureText(const Adjustment& adj)
{
    // fh is in metres and is shown in centimetres: 0.0234 prints as 2.34 with its sign, wrapped in
    // asterisks when it is flagged.
    const QString h = FF(100 * adj.heights.fh, 2, 1);
    return adj.heights.fhFlagged ? QStringLiteral("*") + h + QStringLiteral("*") : h;
}

QStringList reportLines(const TraverseData& data, const Adjustment& adj, const ReportSettings& rs)
{
    const int N = adj.N;
    QStringList L;
    L << blanks(report::TitleIndent) + line(report::Title) << QString() << QStringLiteral("导线编号：1")
      << QString(76, QLatin1Char('=')) << QString();
    L << QStringLiteral("工程名称:      ") + rs.gongcheng << QStringLiteral("测量单位:      ") + rs.danwei
      << QStringLiteral("坐标系统:      ") + rs.zbxt << QStringLiteral("高程系统:      ") + rs.gcxt
      << QStringLiteral("中央经度:      ") + rs.zyjd;
    L << QString() << QString(76, QLatin1Char('=')) << knownPointsRule() << QString();

    const auto known = [](const DataKnownPoint& p, bool withHeight) {
        QString text = blanks(9) + PR(p.name, 7) + blanks(2) + line(report::XToken) + FF(p.x, 4) + blanks(4)
            + line(report::YToken) + FF(p.y, 4);
        if (withHeight)
            text += blanks(4) + line(report::HToken) + FF(p.h, 3);
        return text;
    };
    L << known(data.startStation, true) << known(data.startOrientation, false) << known(data.endStation, true)
      << known(data.endOrientation, false) << QString();

    L << reportRule(QStringLiteral("观 测 数 据"), 33) << QString();
    L << line(report::Observations.header);
    for (int k = 1; k <= N; ++k) {
        const DataStation& s = data.station(k);
        // Station N has no outgoing leg, so its distance cell is left blank.
        L << reportRow(report::Observations, {s.name, s.angle, k < N ? s.distance : QString()});
    }
    L << QString();

    // The first station has no leg: its leg columns stay blank.
    L << line(report::Verticals.header);
    for (int k = 1; k <= N; ++k) {
        const QString& name = data.station(k).name;
        if (k == 1) {
            L << reportRow(report::Verticals, {name, {}, {}, {}, {}, {}, {}, {}});
            continue;
        }
        // Row k shows the leg that ends at station k, so its values come from the observation
        // record of station k-1.
        const DataStation& s = data.station(k - 1);
        L << reportRow(report::Verticals, {name, FF(s.distance, 3), FF(s.foreVertical, 4, 1), FF(s.foreInstrument, 3),
                                           FF(s.foreTarget, 3), FF(s.backVertical, 4, 1), FF(s.backInstrument, 3),
                                           FF(s.backTarget, 3)});
    }
    L << QString();

    L << reportRule(QStringLiteral("平 差 计 算"), 33) << QString();
    L << line(report::Planes.header) << line(report::Planes.units);
    const QString zero = FF(0.0, 1, 1);
    for (int k = 1; k <= N; ++k) {
        const QString& name = data.station(k).name;
        // leg is only used from k = 2 on, where it indexes the leg ending at station k.
        const size_t at = size_t(k - 1), leg = size_t(k - 2);
        const QString x = FF(adj.x[at], rs.qwPm), y = FF(adj.y[at], rs.qwPm);
        // The first station is B: it has no differences, and its corrections print as zero.
        if (k == 1)
            L << reportRow(report::Planes, {name, {}, zero, {}, zero, x, y});
        else
            L << reportRow(report::Planes, {name, FF(adj.dx[leg], 4, 1), FF(1000 * adj.vx[leg], 1, 1),
                                            FF(adj.dy[leg], 4, 1), FF(1000 * adj.vy[leg], 1, 1), x, y});
    }
    L << QString();

    L << line(report::Heights.header) << line(report::Heights.units);
    for (int k = 1; k <= N; ++k) {
        const QString& name = data.station(k).name;
        const QString h = FF(sevenDigits(adj.heights.H[size_t(k - 1)]), rs.qwGc);
        if (k == 1) {
            L << reportRow(report::Heights, {name, {}, zero, {}, {}, {}, zero, h});
            continue;
        }
        const HeightLeg& g = adj.heights.legs[size_t(k - 2)];
        QString m = FF(g.mean, 4, 1);
        // A leg whose fore and back disagree beyond its limit has its mean wrapped as "[...]*".
        if (g.flagged)
            m = QStringLiteral("[") + m + QStringLiteral("]*");
        L << reportRow(report::Heights, {name, FF(adj.S[size_t(k - 2)], 3), FF(1000 * g.f, 1, 1), FF(g.fore, 4, 1),
                                         FF(g.back, 4, 1), m, FF(sevenDigits(1000 * g.v), 1, 1), h});
    }
    L << QString();

    const QString pad = blanks(23);
    const double waAllowed = adj.grade.waAllowed ? readRounded(*adj.grade.waAllowed) : 0.0;
    L << reportRule(QStringLiteral("导 线 精 度"), 33) << QString();
    L << pad + QStringLiteral("方位角闭合差    ：Wa=") + angularMisclosureText(adj) + QStringLiteral("(″)");
    L << pad + QStringLiteral("方位角限差      ：Wa允=±") + FF(waAllowed, 2) + QStringLiteral("(″)");
    L << pad + QStringLiteral("高程闭合差      ：") + heightMisclosureText(adj) + QStringLiteral("(cm)");
    L << pad + QStringLiteral("高程闭合差限差  ：±") + FF(100 * adj.grade.fhAllowed.value_or(0.0), 2)
             + QStringLiteral("(cm)");
    L << pad + QStringLiteral("导线总长        ：S =   ") + FF(adj.sumS / 1000, 3) + QStringLiteral("(Km)");
    // The average is taken over the N-1 legs.
    L << pad + QStringLiteral("导线平均边长    ：D =   ") + FF(adj.sumS / (N - 1), 3) + QStringLiteral("(m)");
    L << pad + QStringLiteral("纵向坐标闭合差  ：Wx=  ") + FF(adj.misclosure.wx, 3, 1) + QStringLiteral("(m)");
    L << pad + QStringLiteral("横向坐标闭合差  ：Wy=  ") + FF(adj.misclosure.wy, 3, 1) + QStringLiteral("(m)");
    L << pad + QStringLiteral("导线坐标闭合差  ：Ws=  ") + FF(adj.misclosure.ws, 3, 1) + QStringLiteral("(m)");
    // An absent T prints as ∞ after "1:".
    L << pad + QStringLiteral("全长相对闭合差  ：K =   1: ") + (adj.T ? NumberText(*adj.T) : QStringLiteral("∞"));
    L << QString() << reportRule(QStringLiteral("    End    "), 33);
    return L;
}

QStringList coordinateLines(const TraverseData& data, const Adjustment& adj, const ReportSettings& rs)
{
    QStringList lines;
    // Only stations 2 to N-1 are listed, since B and C are known points; i = k-1 indexes x, y and
    // H.
    for (int k = 2; k <= adj.N - 1; ++k) {
        const size_t i = size_t(k - 1);
        lines << PR(data.station(k).name, 10) + PR(FF(adj.x[i], rs.qwPm), 14) + PR(FF(adj.y[i], rs.qwPm), 14)
                     + FF(sevenDigits(adj.heights.H[i]), rs.qwGc);
    }
    return lines;
}

QStringList watchLines(const TraverseData& data, const Adjustment& adj, const ReportSettings& rs)
{
    const auto frame = [](const DataKnownPoint& p) {
        // The known points go out as their texts as read, joined with three blanks, in the same
        // field order as the computed lines.
        return QStringList{p.name, p.x, p.y, p.h}.join(QStringLiteral("   "));
    };
    QStringList lines;
    lines << frame(data.startStation) << coordinateLines(data, adj, rs) << frame(data.endStation);
    return lines;
}

bool usableFileName(const QString& name)
{
    // Rejects blank names, "..", control characters and the characters Windows forbids in file
    // names.
    if (name.trimmed().isEmpty() || name.contains(QStringLiteral("..")))
        return false;
    for (const QChar c : name) {
        if (c.unicode() < 32 || QStringLiteral("/\\:*?\"<>|").contains(c))
            return false;
    }
    return true;
}

} // namespace kelvor::traverse
