/*
 * Loads icon resources on first request and keeps them in a map by id, so a repeated request
 * returns the same handle.
 */
#include "Icon.h"

#include <map>
#include <memory>

#include <QBuffer>
#include <QIcon>
#include <QImageReader>

#include "ResourceModule.h"

struct HICON__
{
    QIcon icon;
};

HICON LoadIconResource(UINT id)
{
    static std::map<UINT, std::unique_ptr<HICON__>> loaded;
    if (auto found = loaded.find(id); found != loaded.end())
        return found->second.get();
    const auto bytes = FindIconResource(id);
    // A missing icon is not remembered, so the next request looks for it again.
    if (bytes.empty())
        return nullptr;
    QByteArray data(reinterpret_cast<const char*>(bytes.data()),
                    static_cast<qsizetype>(bytes.size()));
    QBuffer buffer(&data);
    QImageReader reader(&buffer, "ico");
    auto icon = std::make_unique<HICON__>();
    // Every image in the resource goes into one QIcon, which picks the best size when drawn.
    for (int i = 0; i < reader.imageCount(); ++i) {
        reader.jumpToImage(i);
        icon->icon.addPixmap(QPixmap::fromImage(reader.read()));
    }
    return (loaded[id] = std::move(icon)).get();
}

const QIcon& IconOf(HICON icon)
{
    static const QIcon none;
    return icon ? icon->icon : none;
}
