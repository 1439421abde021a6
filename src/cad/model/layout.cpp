/*
 * The layout's plot settings and how they become a PlotPage. The device starts as kPdfDevice and
 * the plot type as 1. The list of device names is fetched on first ask and kept until
 * RefreshPlotDeviceInfo fetches it again.
 */
#include "cad/model/layout.h"

#include "cad/model/entity.h"

namespace kelvor::cad {

Layout::Layout(Document* doc, const QString& name, Block* block, int tab)
    : doc_(doc)
    , name_(name)
    , block_(block)
    , tab_(tab)
    , device_(kPdfDevice)
{
}

void Layout::RefreshPlotDeviceInfo()
{
    devices_ = plotDeviceNames();
}

QStringList Layout::GetPlotDeviceNames() const
{
    // An empty list counts as never fetched, so it is asked for again on each call.
    if (devices_.isEmpty())
        devices_ = plotDeviceNames();
    return devices_;
}

void Layout::setConfigName(const QString& device)
{
    // The match ignores case, but device_ keeps the spelling the list gives.
    for (const QString& d : GetPlotDeviceNames())
        if (d.compare(device, Qt::CaseInsensitive) == 0) {
            device_ = d;
            return;
        }
    fault(fail::NotFound, QStringLiteral("no plot device \"%1\"").arg(device));
}

void Layout::setPlotType(int type)
{
    if (type < 0 || type > 5)
        fault(fail::Failed, QStringLiteral("plot type %1 is out of range").arg(type));
    plotType_ = type;
}

void Layout::setStandardScale(int scale)
{
    if (scale < 0)
        fault(fail::Failed, QStringLiteral("standard scale %1 is out of range").arg(scale));
    standardScale_ = scale;
}

void Layout::SetWindowToPlot(const Pt2& a, const Pt2& b)
{
    needFinite({a.x, a.y, b.x, b.y});
    // The box is cleared so it holds only the two corners, whichever order they come in.
    window_ = Box{};
    window_.add(a.x, a.y);
    window_.add(b.x, b.y);
}

PlotPage Layout::page() const
{
    PlotPage p;
    p.layout = name_;
    p.device = device_;
    p.block = block_;
    p.landscape = landscape;
    // Only plot type 4 (window) carries the window; every other type leaves the page's window as
    // PlotPage makes it.
    if (plotType_ == 4)
        p.window = window_;
    p.scale = standardScale_ == 16 ? 1 : 0; // 1:1 is a millimetre a unit; every other scale fits
    return p;
}

} // namespace kelvor::cad
