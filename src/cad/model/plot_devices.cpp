/*
 * Keeps the one installed PlotDevices in a file-local pointer and lists device names from it: the
 * default printer's name once and first, the PDF device last.
 */
#include "cad/model/plot_devices.h"

#include <algorithm>

namespace kelvor::cad {

namespace {

PlotDevices* gDevices = nullptr;

} // namespace

void setPlotDevices(PlotDevices* d)
{
    gDevices = d;
}

PlotDevices* plotDevices()
{
    return gDevices;
}

QStringList plotDeviceNames()
{
    QStringList names = gDevices ? gDevices->printers() : QStringList();
    names.removeAll(kDefaultPrinter);
    names.prepend(kDefaultPrinter);
    names.append(kPdfDevice);
    return names;
}

} // namespace kelvor::cad
