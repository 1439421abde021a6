/*
 * Maps fourteen setting keys to text box indexes and moves their values between the settings store
 * and a SetingValues. finddx reads the format choice and each box. storeSeting writes them back in
 * one store write and only then records the float menu choice in formTag. In either direction a
 * RunError shows the same broken-store message and gives false.
 */
#include "seting_store.h"

#include "routines/routines.h"
#include "platform/context.h"
#include "platform/errors.h"

namespace kelvor::tools {

// The indexes cover 0 to 13, each once, so finddx fills every slot of text28 from 0 to 13.
const std::array<SetingBox, 14>& setingBoxes()
{
    static const std::array<SetingBox, 14> boxes = {{
        {1, setting::Queltdxfilesavepath},
        {2, setting::biao_gao1},
        {3, setting::biao_gao2},
        {4, setting::QW_PM},
        {5, setting::QW_GC},
        {0, setting::Dxxc_pm},
        {13, setting::Dxxc_gc},
        {6, setting::yizhidianchengguo},
        {7, setting::dx_sj_savepath},
        {8, setting::danwei},
        {9, setting::gongcheng},
        {12, setting::zbxt},
        {11, setting::gcxt},
        {10, setting::zyjd},
    }};
    return boxes;
}

namespace {

void reportBrokenStore(Context& ctx)
{
    ctx.ui().message(QStringLiteral("记录文件被破坏或磁盘写保护！\r请重新启动该程序修复记录文件。"),
                     QStringLiteral("错误"), Icon::Critical);
}

} // namespace

bool finddx(Context& ctx, SetingValues& values)
{
    try {
        const QString format = ctx.setting(setting::dxformat);
        // Stored format 1, 2 or 3 becomes 0, 1 or 2. Any other value leaves values.format as it
        // was.
        if (format == QStringLiteral("1"))
            values.format = 0;
        else if (format == QStringLiteral("2"))
            values.format = 1;
        else if (format == QStringLiteral("3"))
            values.format = 2;
        for (const SetingBox& box : setingBoxes())
            values.text28[std::size_t(box.index)] = ctx.setting(box.key);
    } catch (const RunError&) {
        reportBrokenStore(ctx);
        return false;
    }
    return true;
}

namespace {

void storeBoxes(Context& ctx, const SetingValues& v)
{
    SettingsStore& s = ctx.settings();
    auto box = [&v](int i) { return TrimBlanks(v.text28[std::size_t(i)]); };
    // The reverse mapping: 0..2 are stored as 1..3, and anything else is stored as 1.
    const QString format = QString::number(v.format >= 0 && v.format <= 2 ? v.format + 1 : 1);

    // the first box is the quelt folder too; the rest go as the boxes are filled
    QList<QPair<QString, QString>> values{{setting::MydxfileSavepath, box(1)},
                                          {setting::dxformat, format}};
    for (const SetingBox& b : setingBoxes())
        values.append({b.key, box(b.index)});
    // One write: a kill or a full disk leaves the boxes all old or all new.
    s.WriteSettings(values);
}

} // namespace

bool storeSeting(Context& ctx, const SetingValues& v)
{
    try {
        storeBoxes(ctx, v);
    } catch (const RunError&) {
        reportBrokenStore(ctx);
        return false;
    }
    // A floatMenu outside 0..2 is recorded as 0.
    ctx.state().formTag = QString::number(v.floatMenu >= 0 && v.floatMenu <= 2 ? v.floatMenu : 0);
    return true;
}

} // namespace kelvor::tools
