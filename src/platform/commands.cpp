/*
 * Keeps one entry per item name, holding the handler, a placeholder flag and the owner that was
 * current when add() ran; captions are kept in a separate map. run() looks up the handler and
 * wraps the call in the static bracket's start and end notices, named by the item's caption. add()
 * may overwrite a placeholder, while substitute() swaps only the handler and keeps the flag and
 * owner.
 */
#include "commands.h"

#include "context.h"

namespace kelvor {

void CommandRegistry::add(const QString& item, Handler handler)
{
    auto it = entries_.find(item);
    // Only a real handler blocks a second add(); a placeholder entry is overwritten, its flag
    // cleared and its owner set.
    if (it != entries_.end() && !it->second.placeholder)
        throw std::logic_error("a second handler for the command item " + item.toStdString());
    entries_[item] = Entry{std::move(handler), false, owner_};
}

void CommandRegistry::substitute(const QString& item, Handler handler)
{
    auto it = entries_.find(item);
    if (it == entries_.end())
        throw std::logic_error("no command item " + item.toStdString() + " to stand in for");
    it->second.handler = std::move(handler);
}

QString CommandRegistry::owner(const QString& item) const
{
    auto it = entries_.find(item);
    return it == entries_.end() ? QString() : it->second.owner;
}

void CommandRegistry::addPlaceholder(const QString& item, const QString& caption)
{
    auto it = entries_.find(item);
    if (it != entries_.end() && !it->second.placeholder)
        return; // never hide a built command behind a placeholder
    // This caption lives only in the placeholder's message and is separate from captions_.
    const QString name = caption.isEmpty() ? item : caption;
    entries_[item] = Entry{[name](Context& ctx) {
                               ctx.ui().message(QStringLiteral("“%1”功能尚未提供。").arg(name),
                                                QStringLiteral("提示"), Icon::Exclamation);
                           },
                           true, QString()};
}

QString CommandRegistry::caption(const QString& item) const
{
    const auto it = captions_.find(item);
    // An unset or empty caption falls back to the item, so "massboss" with none returns
    // "massboss".
    return it == captions_.end() || it->second.isEmpty() ? item : it->second;
}

bool CommandRegistry::has(const QString& item) const
{
    return entries_.count(item) != 0;
}

bool CommandRegistry::isPlaceholder(const QString& item) const
{
    auto it = entries_.find(item);
    return it != entries_.end() && it->second.placeholder;
}

QStringList CommandRegistry::items() const
{
    QStringList out;
    for (const auto& e : entries_)
        out.append(e.first);
    return out;
}

bool CommandRegistry::run(const QString& item, Context& ctx) const
{
    auto it = entries_.find(item);
    if (it == entries_.end())
        return false;
    // The end notice is sent from the destructor, so it still fires when the handler throws.
    struct Bracketed {
        Context& ctx;
        const QString item;
        Bracketed(Context& c, const QString& i) : ctx(c), item(i) { if (bracket_) bracket_(ctx, item, true); }
        ~Bracketed() { if (bracket_) bracket_(ctx, item, false); }
    } bracketed(ctx, caption(it->first));
    it->second.handler(ctx);
    return true;
}

} // namespace kelvor
