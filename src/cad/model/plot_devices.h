#pragma once
// The paper a drawing is plotted on: the PDF device and the system's
// printers, which the window layer implements and installs.
#include "cad/model/geometry.h"

#include <QString>
#include <QStringList>
#include <vector>

namespace kelvor::cad {

class Block;
class Document;

// Where the program names a plot file, this system writes PDF: one
// extension for the whole system, as kDrawingExtension is for drawings.
inline const QString kPlotExtension = QStringLiteral(".pdf");
// The host's own device: every plot a page of a PDF file.
inline const QString kPdfDevice = QStringLiteral("Kelvor PDF");
// The name that stands for the system's default printer.
inline const QString kDefaultPrinter = QStringLiteral("默认打印机");

// One plotted page: what is drawn (a layout's block, the window or the
// extents) and how it fills the paper.
struct PlotPage {
    QString layout, device, file;
    Block* block = nullptr;
    Box window;          // drawing units; invalid: the extents
    double scale = 0;    // paper millimetres per drawing unit; 0: fitted
    bool landscape = false;
};

// The paper: implemented by the window layer and installed once per
// process (setPlotDevices). Without it plots fail and only the default
// printer's name and the PDF device are listed.
class PlotDevices {
public:
    virtual ~PlotDevices() = default;
    virtual QStringList printers() const = 0; // the print service's printers by name
    virtual bool hasDefaultPrinter() const = 0;
    // Prints on the named printer (kDefaultPrinter: the default one).
    virtual void print(Document& doc, const PlotPage& page) = 0;
    // Writes the pages to one PDF file, atomically.
    virtual void writePdf(Document& doc, const std::vector<PlotPage>& pages, const QString& nativePath) = 0;
};
void setPlotDevices(PlotDevices* devices);
PlotDevices* plotDevices();

// The plot devices: the print service's printers, the default printer's
// stand-in name and the PDF device.
QStringList plotDeviceNames();

} // namespace kelvor::cad
