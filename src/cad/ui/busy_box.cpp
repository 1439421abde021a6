/*
 * Shows a framed panel, with a label above a progress bar, centred over the widget passed as its
 * parent; say() sets both, then places, shows and raises the panel.
 */
#include "cad/ui/busy_box.h"

#include <QLabel>
#include <QProgressBar>
#include <QVBoxLayout>
#include <algorithm>

namespace kelvor {

BusyBox::BusyBox(QWidget* over, const QString& name)
    : QFrame(over)
    , label_(new QLabel)
    , bar_(new QProgressBar)
{
    setObjectName(name);
    setFrameShape(QFrame::StyledPanel);
    setAutoFillBackground(true); // the drawing under it is black
    auto* rows = new QVBoxLayout(this);
    rows->setContentsMargins(16, 12, 16, 12);
    label_->setWordWrap(true);
    rows->addWidget(label_);
    rows->addWidget(bar_);
}

void BusyBox::say(const QString& label, int thousandths)
{
    label_->setText(label);
    // A 0-to-0 range makes QProgressBar show its busy animation; otherwise the value is clamped to
    // 0..1000, so 1250 shows a full bar.
    if (thousandths < 0) {
        bar_->setRange(0, 0);
    } else {
        bar_->setRange(0, 1000);
        bar_->setValue(std::clamp(thousandths, 0, 1000));
    }
    place();
    show();
    raise();
}

void BusyBox::place()
{
    const QWidget* over = parentWidget();
    // At least 360 wide, or wider if the hint asks for it, but never more than the parent's width
    // less 20.
    const int w = std::min(over->width() - 20, std::max(360, sizeHint().width()));
    const int h = hasHeightForWidth() ? heightForWidth(w) : sizeHint().height();
    setGeometry((over->width() - w) / 2, (over->height() - h) / 2, w, h);
}

} // namespace kelvor
