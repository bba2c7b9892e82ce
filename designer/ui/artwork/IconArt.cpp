// Draws the application's icon artwork, one PNG per name of the icon set,
// and the Qt resource file that lists them: IconArt <output folder>.
// Fails when a name has no drawing, so the artwork always matches the set.
//
// IconArt <output folder> <theme folder> <icon name> also draws the
// application's icon, the "QV" tile of the set, into a hicolor icon theme
// tree: a PNG at each usual size and, since the tile is drawn as vectors,
// the same drawing as SVG.

#include <QDir>
#include <QFile>
#include <QGuiApplication>
#include <QImage>
#include <QPainter>
#include <QPainterPath>
#include <QRegularExpression>
#include <QSvgGenerator>

#include <cmath>
#include <cstdio>
#include <functional>
#include <map>

namespace {

using Draw = std::function<void(QPainter&, double s)>; // s: the side in pixels

QColor const Ink(40, 48, 60);
QColor const Accent(30, 110, 200);

// Draws the text centred in the box and leaves its font and pen set in the painter. The size is in
// pixels, rounded and at least 5: 16 * 0.46 = 7.36 gives 7.
void text(QPainter& p, QRectF box, QString const& t, QColor c, double size, bool bold = true)
{
    QFont f(QStringLiteral("DejaVu Sans"));
    f.setPixelSize(std::max(5, int(std::lround(size))));
    f.setBold(bold);
    p.setFont(f);
    p.setPen(c);
    p.drawText(box, Qt::AlignCenter, t);
}

QPen pen(QColor c, double w)
{
    return QPen(c, w, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin);
}

// A driver tile: a rounded square in the base's colour with its short label.
Draw tile(QColor colour, QString label)
{
    // The colour and label are captured by value because the drawing runs later, when the table in
    // drawings() is gone.
    return [colour, label](QPainter& p, double s) {
        QRectF const r(s * 0.06, s * 0.06, s * 0.88, s * 0.88);
        QLinearGradient g(r.topLeft(), r.bottomLeft());
        g.setColorAt(0, colour.lighter(125));
        g.setColorAt(1, colour.darker(115));
        p.setPen(pen(colour.darker(160), std::max(1.0, s / 32)));
        p.setBrush(g);
        p.drawRoundedRect(r, s * 0.18, s * 0.18);
        // Under 20 pixels the label is cut to two letters, and the font size follows the letters
        // left: "Clim" at 16 becomes "Cl" at 0.46 of the side, 7 pixels, while at 32 all four
        // letters are drawn at 0.26, which is 8 pixels.
        QString const shown = s < 20 ? label.left(label.size() > 2 ? 2 : label.size()) : label;
        double const size = s * (shown.size() <= 2 ? 0.46 : shown.size() == 3 ? 0.34 : 0.26);
        text(p, r, shown, Qt::white, size);
    };
}

Draw glyph(std::function<void(QPainter&, double)> f)
{
    return f;
}

// Works in coordinates centred on the icon; save and restore keep that shift, the pen and the
// brush from reaching the caller.
void gear(QPainter& p, double s, QColor c)
{
    p.save();
    p.translate(s / 2, s / 2);
    p.setPen(Qt::NoPen);
    p.setBrush(c);
    // Each tooth is drawn at the top and the painter is then turned by 45 degrees; eight turns
    // make 360, so the rotation ends where it began.
    for (int i = 0; i < 8; ++i) {
        p.drawRect(QRectF(-s * 0.07, -s * 0.47, s * 0.14, s * 0.2));
        p.rotate(45);
    }
    // Drawn after the teeth, which reach from 0.27 to 0.47 of the side from the centre, so that
    // the radius of 0.32 hides their inner ends. The hole is painted white, not left transparent.
    p.drawEllipse(QPointF(0, 0), s * 0.32, s * 0.32);
    p.setBrush(Qt::white);
    p.drawEllipse(QPointF(0, 0), s * 0.13, s * 0.13);
    p.restore();
}

// All measures scale with the side, so the same drawing serves the 16 pixel messages_x16 and the
// 32 pixel msgIcon. The flap is an open polyline, which the brush does not fill.
void envelope(QPainter& p, double s, QColor c)
{
    QRectF const r(s * 0.08, s * 0.22, s * 0.84, s * 0.56);
    p.setPen(pen(c, s / 12));
    p.setBrush(Qt::white);
    p.drawRect(r);
    p.drawPolyline(QPolygonF{r.topLeft(), QPointF(s / 2, s * 0.55), r.topRight()});
}

void bolt(QPainter& p, double s, QColor c)
{
    p.setPen(Qt::NoPen);
    p.setBrush(c);
    p.drawPolygon(QPolygonF{{s * 0.58, s * 0.04}, {s * 0.2, s * 0.56}, {s * 0.46, s * 0.56},
                            {s * 0.36, s * 0.96}, {s * 0.8, s * 0.4}, {s * 0.52, s * 0.4}});
}

// Spreads the lines evenly from 0.25 to 0.75 of the side: four lie at 0.25, 0.42, 0.58 and 0.75.
// The maximum keeps a count of 1 from dividing by zero. Lines with an odd index are the shorter
// ones.
void lines(QPainter& p, double s, QColor c, int count)
{
    p.setPen(pen(c, s / 10));
    for (int i = 0; i < count; ++i) {
        double const y = s * (0.25 + 0.5 * i / std::max(1, count - 1));
        p.drawLine(QPointF(s * 0.15, y), QPointF(s * (i % 2 ? 0.7 : 0.85), y));
    }
}

// Builds the table from icon name to drawing; nothing is painted until a function in it is called.
// The keys must match the names main takes from IconNames.h letter for letter, case included, as
// in "cross_X32": a name without a key ends the program, while a surplus key raises no error.
std::map<QString, Draw> drawings()
{
    std::map<QString, Draw> d;

    struct Base {
        char const* name;
        char const* label;
        QColor colour;
    };
    QColor const sensor(0, 140, 120), actor(210, 110, 20), net(40, 100, 200), ui(130, 70, 180), sys(90, 100, 115),
        cloud(20, 150, 200);
    Base const bases[] = {
        {"ai_face", "AI", ui},        {"ambiente", "Amb", sensor},   {"analog_in", "AIn", sensor},
        {"analog_out", "AOut", actor}, {"anmeter", "A", sensor},     {"cap", "?", QColor(150, 150, 150)},
        {"climate", "Clim", sensor},  {"compass", "N", sensor},      {"digital_inout", "DIO", actor},
        {"display", "Disp", ui},      {"distance", "Dist", sensor},  {"fingerprint", "FP", ui},
        {"gas", "Gas", sensor},       {"gesture", "Ges", ui},        {"gps", "GPS", sensor},
        {"heartrate", "HR", sensor},  {"httpclient", "HTC", net},    {"httpserver", "HTS", net},
        {"ifttt", "IF", cloud},       {"ir_inout", "IR", actor},     {"joystick", "Joy", ui},
        {"kernel", "K", sys},         {"keynote", "Key", sys},       {"microphone", "Mic", sensor},
        {"mobileapp", "App", cloud},  {"motor", "M", actor},         {"neopixel", "Pix", actor},
        {"network", "Net", net},      {"nuki", "Nuki", cloud},       {"onvif", "Cam", net},
        {"qrcode", "QR", ui},         {"qvcloud", "QV", cloud},      {"radio", "RF", net},
        {"relay", "Rel", actor},      {"rfid", "ID", ui},            {"rotaryswitch", "Rot", ui},
        {"sdcard", "SD", sys},        {"sim_808", "SIM", net},       {"smtp", "@", cloud},
        {"speaker", "Spk", actor},    {"tasmota", "Tas", cloud},     {"temperatur", "°C", sensor},
        {"time", "Clk", sys},         {"ultrasonic", "US", sensor},  {"usb", "USB", net},
        {"voltmeter", "V", sensor},   {"whatsUp", "Msg", cloud},
    };
    for (Base const& b : bases) {
        // The sizes share one kind of drawing, since the side is read from the suffix when the
        // icon is rendered. Labels are decoded as UTF-8 because of the degree sign in "°C".
        for (char const* size : {"_x16", "_x32", "_x64"})
            d[QString::fromLatin1(b.name) + QString::fromLatin1(size)] = tile(b.colour, QString::fromUtf8(b.label));
    }

    d["button_x16"] = glyph([](QPainter& p, double s) {
        p.setPen(pen(Ink, 1));
        p.setBrush(QColor(220, 225, 235));
        // The half-pixel offsets put a 1 pixel pen on whole pixels: a line centred on 1.5 covers 1
        // to 2, where one centred on 1 would be smeared over two pixels. Such plain numbers do not
        // scale with s, so glyphs that use them suit the 16 pixels their names ask for.
        p.drawRoundedRect(QRectF(1.5, 4.5, s - 3, s - 9), 3, 3);
    });
    d["configuration_x16"] = glyph([](QPainter& p, double s) { gear(p, s, Ink); });
    d["settings_x16"] = glyph([](QPainter& p, double s) { gear(p, s, Accent); });
    d["desktop_x16"] = glyph([](QPainter& p, double s) {
        p.setPen(pen(Ink, 1.2));
        p.setBrush(QColor(170, 205, 240));
        p.drawRect(QRectF(1.5, 2.5, s - 3, s * 0.6));
        p.drawLine(QPointF(s / 2, s * 0.75), QPointF(s / 2, s * 0.88));
        p.drawLine(QPointF(s * 0.28, s * 0.9), QPointF(s * 0.72, s * 0.9));
    });
    d["folder_closed_x16"] = glyph([](QPainter& p, double s) {
        p.setPen(pen(QColor(170, 120, 20), 1));
        p.setBrush(QColor(245, 195, 70));
        QPainterPath path;
        path.moveTo(1.5, 3.5);
        path.lineTo(6, 3.5);
        path.lineTo(7.5, 5);
        path.lineTo(s - 1.5, 5);
        path.lineTo(s - 1.5, s - 2.5);
        path.lineTo(1.5, s - 2.5);
        path.closeSubpath();
        p.drawPath(path);
    });
    d["help_x16"] = glyph([](QPainter& p, double s) {
        p.setPen(Qt::NoPen);
        p.setBrush(Accent);
        p.drawEllipse(QRectF(0.5, 0.5, s - 1, s - 1));
        text(p, QRectF(0, 0, s, s), "?", Qt::white, s * 0.75);
    });
    d["info_x16"] = glyph([](QPainter& p, double s) {
        p.setPen(Qt::NoPen);
        p.setBrush(QColor(0, 140, 120));
        p.drawEllipse(QRectF(0.5, 0.5, s - 1, s - 1));
        text(p, QRectF(0, 0, s, s), "i", Qt::white, s * 0.75);
    });
    d["image_x16"] = glyph([](QPainter& p, double s) {
        p.setPen(pen(Ink, 1));
        p.setBrush(QColor(190, 225, 250));
        p.drawRect(QRectF(1.5, 2.5, s - 3, s - 5));
        p.setPen(Qt::NoPen);
        p.setBrush(QColor(60, 150, 60));
        p.drawPolygon(QPolygonF{{2, s - 3}, {6.5, 7}, {10, s - 3}});
        p.drawPolygon(QPolygonF{{7, s - 3}, {11, 9}, {s - 2, s - 3}});
        p.setBrush(QColor(250, 200, 40));
        p.drawEllipse(QPointF(11.5, 5.5), 1.5, 1.5);
    });
    d["inspect_x16"] = glyph([](QPainter& p, double s) {
        p.setPen(pen(Ink, 1.2));
        p.setBrush(Qt::white);
        // A quadratic curve comes only half way to its control point: at 16 pixels the lids peak
        // at 4.5 and 11.5, not at 1 and 15, which still leaves room for the iris from 5.5 to 10.5.
        QPainterPath eye;
        eye.moveTo(1, s / 2);
        eye.quadTo(s / 2, 1, s - 1, s / 2);
        eye.quadTo(s / 2, s - 1, 1, s / 2);
        p.drawPath(eye);
        p.setBrush(Accent);
        p.drawEllipse(QPointF(s / 2, s / 2), 2.5, 2.5);
    });
    d["layer_x16"] = glyph([](QPainter& p, double s) {
        // Goes from the lowest sheet up, so that each sheet overlaps the one below it. They lie 3
        // pixels apart, and the saturation falls from 200 at the bottom to 120 on top.
        for (int i = 2; i >= 0; --i) {
            p.setPen(pen(Ink, 1));
            p.setBrush(QColor::fromHsv(210, 120 + 40 * i, 230));
            p.drawPolygon(QPolygonF{{s / 2, 2.0 + 3 * i}, {s - 1, 6.0 + 3 * i}, {s / 2, 10.0 + 3 * i}, {1, 6.0 + 3 * i}});
        }
    });
    d["line_x16"] = glyph([](QPainter& p, double s) {
        p.setPen(pen(Ink, 1.6));
        p.drawLine(QPointF(2, s - 2), QPointF(s - 2, 2));
    });
    d["log_x16"] = glyph([](QPainter& p, double s) {
        p.setPen(pen(Ink, 1));
        p.setBrush(Qt::white);
        p.drawRect(QRectF(2.5, 1.5, s - 5, s - 3));
        p.save();
        // The translation follows the scaling and is scaled too, so x becomes 0.8 * (x + 2.5): at
        // 16 pixels the long lines run from about 3.9 to 12.9, inside the page's 2.5 to 13.5.
        p.scale(0.8, 0.8);
        p.translate(2.5, 2.5);
        lines(p, s, Accent, 4);
        p.restore();
    });
    d["magnify_x16"] = glyph([](QPainter& p, double s) {
        p.setPen(pen(Ink, 1.6));
        p.setBrush(QColor(220, 235, 250));
        p.drawEllipse(QPointF(s * 0.4, s * 0.4), s * 0.3, s * 0.3);
        p.setPen(pen(Ink, 2.4));
        p.drawLine(QPointF(s * 0.62, s * 0.62), QPointF(s - 1.5, s - 1.5));
    });
    d["messages_x16"] = glyph([](QPainter& p, double s) { envelope(p, s, Ink); });
    d["navcontrol0_x16"] = glyph([](QPainter& p, double s) {
        p.setPen(pen(Ink, 1.2));
        for (int i = 0; i < 3; ++i) {
            double const x = 3 + i * 5;
            p.drawLine(QPointF(x, 2), QPointF(x, s - 2));
            p.setBrush(Accent);
            // The remainder staggers the knobs: i * 5 % 9 gives 0, 5 and 1, so their tops sit at
            // 3, 8 and 4 on the three rails.
            p.drawRect(QRectF(x - 1.5, 3 + ((i * 5) % 9), 3, 3));
        }
    });
    d["navevent0_x16"] = glyph([](QPainter& p, double s) { bolt(p, s, QColor(230, 160, 0)); });
    d["navlibrary0_x16"] = glyph([](QPainter& p, double s) {
        QColor const books[] = {Accent, QColor(0, 140, 120), QColor(210, 110, 20), QColor(130, 70, 180)};
        for (int i = 0; i < 4; ++i) {
            p.setPen(Qt::NoPen);
            p.setBrush(books[i]);
            // Books with an odd index start 2 pixels lower and are 2 pixels shorter, so all four
            // stand on the same line at s - 2.
            p.drawRect(QRectF(1.5 + i * 3.4, 2 + (i % 2) * 2, 2.8, s - 4 - (i % 2) * 2));
        }
    });
    d["navmacros0_x16"] = glyph([](QPainter& p, double s) { text(p, QRectF(0, 0, s, s), "{}", Ink, s * 0.8); });
    d["navmacros1_x16"] = glyph([](QPainter& p, double s) {
        p.setPen(Qt::NoPen);
        p.setBrush(Ink);
        p.drawRoundedRect(QRectF(0.5, 1.5, s - 1, s - 3), 2, 2);
        text(p, QRectF(0, 0, s, s), ">_", QColor(120, 230, 120), s * 0.55);
    });
    d["oval_x16"] = glyph([](QPainter& p, double s) {
        p.setPen(pen(Ink, 1.2));
        p.setBrush(QColor(200, 225, 250));
        p.drawEllipse(QRectF(1.5, 3.5, s - 3, s - 7));
    });
    d["play_x16"] = glyph([](QPainter& p, double s) {
        p.setPen(Qt::NoPen);
        p.setBrush(QColor(40, 160, 60));
        p.drawPolygon(QPolygonF{{3, 2}, {s - 2, s / 2}, {3, s - 2}});
    });
    d["run_x16"] = glyph([](QPainter& p, double s) {
        p.setPen(Qt::NoPen);
        p.setBrush(QColor(40, 160, 60));
        p.drawPolygon(QPolygonF{{1, 2}, {s * 0.55, s / 2}, {1, s - 2}});
        p.drawPolygon(QPolygonF{{s * 0.45, 2}, {s - 1, s / 2}, {s * 0.45, s - 2}});
    });
    d["stop_x16"] = glyph([](QPainter& p, double s) {
        p.setPen(Qt::NoPen);
        p.setBrush(QColor(200, 40, 40));
        p.drawRoundedRect(QRectF(2.5, 2.5, s - 5, s - 5), 1.5, 1.5);
    });
    d["qv_logo_plain_x16"] = glyph([](QPainter& p, double s) {
        p.setPen(pen(Accent, 2));
        p.setBrush(Qt::NoBrush);
        p.drawEllipse(QRectF(2, 2, s - 5, s - 5));
        p.drawLine(QPointF(s * 0.6, s * 0.6), QPointF(s - 1.5, s - 1.5));
    });
    // main also fetches this key with at() for the theme icon, which throws if the entry is gone.
    // A tile scales with s, so it can be drawn at 512 despite its suffix.
    d["qv_x16"] = tile(Accent, "QV");
    d["rectangle_x16"] = glyph([](QPainter& p, double s) {
        p.setPen(pen(Ink, 1.2));
        p.setBrush(QColor(200, 225, 250));
        p.drawRect(QRectF(1.5, 3.5, s - 3, s - 7));
    });
    d["roundRectangle_x16"] = glyph([](QPainter& p, double s) {
        p.setPen(pen(Ink, 1.2));
        p.setBrush(QColor(200, 225, 250));
        p.drawRoundedRect(QRectF(1.5, 3.5, s - 3, s - 7), 3.5, 3.5);
    });
    d["scan_x16"] = glyph([](QPainter& p, double s) {
        p.setPen(pen(Accent, 1.4));
        p.setBrush(Qt::NoBrush);
        // Qt counts arc angles in sixteenths of a degree, anticlockwise from three o'clock, so
        // each arc covers 45 to 135 degrees, the top quarter. The circles share the centre (s / 2,
        // s - 2) and have radii of 2.4, 4.8 and 7.2.
        for (int i = 1; i <= 3; ++i)
            p.drawArc(QRectF(s / 2 - i * 2.4, s - 2 - i * 2.4, i * 4.8, i * 4.8), 45 * 16, 90 * 16);
        p.setBrush(Accent);
        p.drawEllipse(QPointF(s / 2, s - 2.5), 1.5, 1.5);
    });
    d["text_x16"] = glyph([](QPainter& p, double s) { text(p, QRectF(0, 0, s, s), "T", Ink, s * 0.95); });

    d["numberIcon"] = glyph([](QPainter& p, double s) { text(p, QRectF(0, 0, s, s), "#", Accent, s * 0.8); });
    d["textIcon"] = glyph([](QPainter& p, double s) { text(p, QRectF(0, 0, s, s), "Ab", QColor(0, 120, 90), s * 0.6); });
    d["mapIcon"] = glyph([](QPainter& p, double s) {
        p.setPen(pen(QColor(170, 120, 20), s / 16));
        p.setBrush(QColor(245, 195, 70));
        p.drawRect(QRectF(s * 0.1, s * 0.25, s * 0.8, s * 0.6));
        p.drawRect(QRectF(s * 0.1, s * 0.15, s * 0.35, s * 0.12));
    });
    d["msgIcon"] = glyph([](QPainter& p, double s) { envelope(p, s, Accent); });
    d["listIcon"] = glyph([](QPainter& p, double s) {
        p.setPen(Qt::NoPen);
        p.setBrush(Ink);
        for (int i = 0; i < 3; ++i)
            p.drawEllipse(QPointF(s * 0.18, s * (0.25 + 0.25 * i)), s * 0.06, s * 0.06);
        p.save();
        p.translate(s * 0.15, 0);
        lines(p, s * 0.85, Ink, 3);
        p.restore();
    });
    d["execIcon"] = glyph([](QPainter& p, double s) { text(p, QRectF(0, 0, s, s), "ƒ", QColor(130, 70, 180), s * 0.85); });
    d["eventIcon"] = glyph([](QPainter& p, double s) { bolt(p, s, QColor(230, 160, 0)); });
    d["check_x64"] = glyph([](QPainter& p, double s) {
        p.setPen(pen(QColor(30, 150, 60), s / 8));
        p.drawPolyline(QPolygonF{{s * 0.18, s * 0.52}, {s * 0.42, s * 0.76}, {s * 0.84, s * 0.26}});
    });

    // The gradient's centre lies up and left of the middle, which gives the lamp its highlight.
    // The inner lambda copies c, a parameter that no longer exists when the drawing runs.
    auto led = [](QColor c) {
        return glyph([c](QPainter& p, double s) {
            QRadialGradient g(QPointF(s * 0.4, s * 0.35), s * 0.6);
            g.setColorAt(0, c.lighter(170));
            g.setColorAt(1, c);
            p.setPen(pen(c.darker(150), 0.8));
            p.setBrush(g);
            p.drawEllipse(QRectF(0.5, 0.5, s - 1, s - 1));
        });
    };
    d["led_green_x10"] = led(QColor(30, 170, 60));
    d["led_red_x10"] = led(QColor(210, 40, 40));
    d["cross_X32"] = glyph([](QPainter& p, double s) {
        p.setPen(pen(QColor(150, 150, 150), s / 10));
        p.drawLine(QPointF(s * 0.2, s * 0.2), QPointF(s * 0.8, s * 0.8));
        p.drawLine(QPointF(s * 0.8, s * 0.2), QPointF(s * 0.2, s * 0.8));
    });
    return d;
}

// Has a fixed size of 290 by 78 pixels; not being square, it has no entry in drawings(), and main
// calls it by name.
QImage logo()
{
    QImage image(290, 78, QImage::Format_ARGB32_Premultiplied);
    // A new QImage holds undefined pixels, so it must be filled before anything is drawn.
    image.fill(Qt::transparent);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(pen(Accent, 7));
    p.drawEllipse(QRectF(14, 12, 50, 50));
    p.drawLine(QPointF(50, 50), QPointF(70, 70));
    text(p, QRectF(80, 8, 200, 60), "Quorvel", Ink, 44);
    return image;
}

// Draws 25 white keys, each 26 pixels wide, and then the black ones, which have to come second
// because each covers part of two white keys.
QImage pianoKeys()
{
    QImage image(650, 126, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::white);
    QPainter p(&image);
    int const whites = 25;
    double const w = 650.0 / whites;
    p.setPen(QPen(QColor(90, 90, 90), 1));
    for (int i = 0; i < whites; ++i)
        p.drawRect(QRectF(i * w, 0, w, 125));
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(25, 25, 25));
    // A black key straddles the border to the next white key, hence one step fewer than there are
    // white keys. The first runs from 26 - 7.8 = 18.2 to 33.8.
    for (int i = 0; i < whites - 1; ++i) {
        int const inOctave = i % 7;
        if (inOctave == 2 || inOctave == 6)
            continue; // no black key after E and B
        p.drawRect(QRectF((i + 1) * w - w * 0.3, 0, w * 0.6, 78));
    }
    return image;
}

// Takes the side from the end of the name: "led_red_x10" gives 10 and "cross_X32" gives 32, as
// both cases of the letter are accepted.
int sideOf(QString const& name)
{
    static QRegularExpression const suffix(QStringLiteral("_[xX](\\d+)$"));
    QRegularExpressionMatch const m = suffix.match(name);
    return m.hasMatch() ? m.captured(1).toInt() : 32; // the value kinds are drawn at 32
}

QImage drawn(Draw const& draw, int side)
{
    QImage image(side, side, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    // Declared after the image so that it is destroyed first; a QPainter must not outlive what it
    // paints on.
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    p.setRenderHint(QPainter::TextAntialiasing);
    draw(p, side);
    return image;
}

// Draws the icon anew for each size instead of scaling one picture, then once more as SVG. Returns
// false at the first file that cannot be written and leaves the earlier ones in place.
bool writeThemeIcon(Draw const& draw, QDir const& theme, QString const& name)
{
    for (int const side : {16, 22, 24, 32, 48, 64, 128, 256, 512}) {
        // arg replaces both markers, so 22 gives "22x22/apps". A folder that could not be made
        // shows up as a failed save below.
        QString const folder = QStringLiteral("%1x%1/apps").arg(side);
        theme.mkpath(folder);
        QString const file = theme.filePath(folder + QLatin1Char('/') + name + QStringLiteral(".png"));
        if (!drawn(draw, side).save(file, "PNG")) {
            std::fprintf(stderr, "cannot write %s\n", qPrintable(file));
            return false;
        }
    }
    theme.mkpath(QStringLiteral("scalable/apps"));
    int const side = 128;
    QSvgGenerator svg;
    svg.setFileName(theme.filePath(QStringLiteral("scalable/apps/") + name + QStringLiteral(".svg")));
    svg.setSize(QSize(side, side));
    svg.setViewBox(QRect(0, 0, side, side));
    svg.setTitle(QStringLiteral("Quorvel Designer"));
    QPainter p;
    // The file name, size and view box have to be set before this call, which opens the file and
    // starts the document.
    if (!p.begin(&svg)) {
        std::fprintf(stderr, "cannot write %s\n", qPrintable(svg.fileName()));
        return false;
    }
    p.setRenderHint(QPainter::Antialiasing);
    draw(p, side);
    return p.end();
}

} // namespace

int main(int argc, char** argv)
{
    // Drawing text needs the application object for its fonts. It also takes Qt's own options,
    // such as -platform, out of argc and argv, so the arguments are counted after it.
    QGuiApplication app(argc, argv);
    if (argc != 2 && argc != 4) {
        std::fprintf(stderr, "usage: IconArt <output folder> [<theme folder> <icon name>]\n");
        return 2;
    }
    QDir const out(QString::fromLocal8Bit(argv[1]));
    QDir().mkpath(out.path());

    // The header is included inside the braces, where each QV_ICON entry turns into one string
    // followed by its comma.
    QStringList const names = {
#define QV_ICON(name) QStringLiteral(#name),
#include "designer/ui/IconNames.h"
#undef QV_ICON
    };
    std::map<QString, Draw> const art = drawings();
    QString qrc = QStringLiteral("<RCC>\n  <qresource prefix=\"/app\">\n");
    for (QString const& name : names) {
        QImage image;
        if (name == QLatin1String("logo_transparent")) {
            image = logo();
        } else if (name == QLatin1String("pianoKeys")) {
            image = pianoKeys();
        } else {
            auto const it = art.find(name);
            // Ends at the first name without a drawing: images saved so far stay, but icons.qrc is
            // written after the loop and so is not reached.
            if (it == art.end()) {
                std::fprintf(stderr, "no artwork for the icon %s\n", qPrintable(name));
                return 1;
            }
            image = drawn(it->second, sideOf(name));
        }
        QString const file = name + QStringLiteral(".png");
        if (!image.save(out.filePath(file), "PNG")) {
            std::fprintf(stderr, "cannot write %s\n", qPrintable(out.filePath(file)));
            return 1;
        }
        // The path is relative to icons.qrc, which lies in the same folder; with the prefix,
        // "relay_x16" is loaded as ":/app/relay_x16.png".
        qrc += QStringLiteral("    <file>%1</file>\n").arg(file);
    }
    qrc += QStringLiteral("  </qresource>\n</RCC>\n");
    QFile list(out.filePath(QStringLiteral("icons.qrc")));
    if (!list.open(QIODevice::WriteOnly) || list.write(qrc.toUtf8()) < 0)
        return 1;
    // The count is tested first, so argv[2] and argv[3] are read only when they were given.
    if (argc == 4 && !writeThemeIcon(art.at(QStringLiteral("qv_x16")), QDir(QString::fromLocal8Bit(argv[2])),
                                     QString::fromLocal8Bit(argv[3])))
        return 1;
    return 0;
}
