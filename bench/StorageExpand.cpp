// The storage pane's list beside plain Qt, offscreen: expanding a listed
// folder of 5,000 files (rows with a name, the file icon and the path as
// tag, from the pane's copy of the tree) beside filling a QTreeWidget item
// with the same names and icons and expanding it. Five alternating turns;
// prints the medians, the ratio and its goal; fails when the two sides show
// a different number of rows.

#include "designer/panes/Ctrl_Storage.h"
#include "ravik/ui/DesktopApplication.h"
#include "ravik/ui/DesktopListBox.h"

#include <QElapsedTimer>
#include <QIcon>
#include <QPixmap>
#include <QTreeWidget>

#include <algorithm>
#include <cstdio>
#include <vector>

namespace {

constexpr int Files = 5000;
constexpr int Turns = 5;

double median(std::vector<double> times)
{
    std::sort(times.begin(), times.end());
    return times[times.size() / 2];
}

QString fileName(int n)
{
    return QStringLiteral("log_%1.txt").arg(n, 5, 10, QLatin1Char('0'));
}

} // namespace

int main(int argc, char** argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    ravik::DesktopApplication application(argc, argv);

    auto big = std::make_shared<StorageFolder>();
    for (int n = 0; n < Files; ++n)
        big->put(fileName(n), nullptr);
    auto mount = std::make_shared<StorageFolder>();
    mount->put(QStringLiteral("big"), big);
    StorageFolder listing;
    listing.put(QStringLiteral("m"), mount);

    QPixmap pixmap(16, 16);
    pixmap.fill(Qt::gray);
    QIcon const icon(pixmap);

    std::vector<double> pane;
    std::vector<double> anchor;
    int paneRows = 0;
    int anchorRows = 0;
    for (int turn = 0; turn < Turns; ++turn) {
        {
            auto storage = std::make_shared<Ctrl_Storage>();
            storage->Dictionary_Merge(QStringLiteral("/"), &listing);
            storage->BoxData_Show(QStringLiteral("/"));
            ravik::DesktopListBox& list = *storage->BoxData();
            list.RowExpandedAt(0, true);
            QElapsedTimer timer;
            timer.start();
            list.RowExpandedAt(1, true);
            QCoreApplication::processEvents();
            pane.push_back(double(timer.nsecsElapsed()) / 1e6);
            paneRows = list.RowCount();
        }
        {
            QTreeWidget tree;
            auto* top = new QTreeWidgetItem(&tree, QStringList(QStringLiteral("m")));
            auto* folder = new QTreeWidgetItem(top, QStringList(QStringLiteral("big")));
            top->setExpanded(true);
            QElapsedTimer timer;
            timer.start();
            QList<QTreeWidgetItem*> items;
            items.reserve(Files);
            for (int n = 0; n < Files; ++n) {
                auto* item = new QTreeWidgetItem(QStringList(fileName(n)));
                item->setIcon(0, icon);
                item->setData(0, Qt::UserRole, QStringLiteral("/m/big/") + fileName(n));
                items.append(item);
            }
            folder->addChildren(items);
            folder->setExpanded(true);
            QCoreApplication::processEvents();
            anchor.push_back(double(timer.nsecsElapsed()) / 1e6);
            anchorRows = 2 + folder->childCount();
        }
    }
    double const ours = median(pane);
    double const plain = median(anchor);
    double const ratio = ours / plain;
    std::printf("%-44s %13s %13s %6s\n", "", "storage pane", "QTreeWidget", "ratio");
    std::printf("%-44s %10.3f ms %10.3f ms %6.2f  (goal <= 2.0%s)\n", "expanding a folder of 5,000 files", ours, plain,
                ratio, ratio <= 2.0 ? "" : ", OVER");
    if (paneRows != anchorRows) {
        std::printf("rows shown: storage pane %d, anchor %d\n", paneRows, anchorRows);
        return 1;
    }
    return 0;
}
