// quorvel4-surface-dump WIDTHxHEIGHT RATIO < SCRIPT
// The desktop's side of the browser test's pixel comparison: runs a replay
// script (slider NAME POS, click NAME, idle with its wait skipped) through the
// program's start-up and handlers on the window's real surfaces, the Qt
// software surfaces, on the toolkit's offscreen platform, and prints them as
// JSON: the client area's and the legend's pixels (RGBA, base64, device
// resolution) and the opaque text boxes drawn, with the pixel around them
// that glyphs may reach.
#include <cstdint>
#include <algorithm>
#include <QByteArray>
#include <QGuiApplication>
#include <cstdio>
#include <iostream>
#include <sstream>
#include <string>
#include <vector>

#include "app/Form.h"
#include "app/Quorvel4.h"
#include "app/Replay.h"
#include "app/Startup.h"
#include "app/qt/QtCanvas.h"

namespace {

// The clock jumps to whatever time the run loop waits for.
class TScriptApplication : public TApplication {
public:
    long long QueryPerformanceCounter() override { return Tick; }
    long long QueryPerformanceFrequency() override { return 1000000000LL; }
    void ProcessMessages(long long untilTick) override { Tick = std::max(Tick, untilTick); }
    void ShowException(const std::string& text) override { std::cerr << "error: " << text << "\n"; }

private:
    long long Tick = 0;
};

class TBoxCanvas : public TQtCanvas {
public:
    using TQtCanvas::TQtCanvas;
    std::vector<TPixelRect> Boxes;

protected:
    TPixelRect RenderText(int x, int y, const std::string& text) override
    {
        const TPixelRect r = TQtCanvas::RenderText(x, y, text);
        Boxes.push_back(r);
        return r;
    }
};

std::string Json(const TBoxCanvas& c)
{
    QByteArray rgba;
    rgba.reserve(c.DeviceWidth() * c.DeviceHeight() * 4);
    for (int y = 0; y < c.DeviceHeight(); ++y)
        for (int x = 0; x < c.DeviceWidth(); ++x) {
            const std::uint32_t p = c.Pixel(x, y); // 0xFFRRGGBB
            const char bytes[4] = {char(p >> 16), char(p >> 8), char(p), char(0xFF)};
            rgba.append(bytes, 4);
        }
    std::string boxes;
    for (const TPixelRect& r : c.Boxes)
        boxes += (boxes.empty() ? "" : ",") + std::string("[") + std::to_string(r.Left) + "," + std::to_string(r.Top) +
                 "," + std::to_string(r.Right) + "," + std::to_string(r.Bottom) + "]";
    return "{\"deviceWidth\":" + std::to_string(c.DeviceWidth()) + ",\"deviceHeight\":" +
           std::to_string(c.DeviceHeight()) + ",\"boxes\":[" + boxes + "],\"pixels\":\"" +
           rgba.toBase64().toStdString() + "\"}";
}

} // namespace

int main(int argc, char** argv)
{
    int width = 0, height = 0;
    if (argc != 3 || std::sscanf(argv[1], "%dx%d", &width, &height) != 2 || width <= 0 || height <= 0) {
        std::cerr << "usage: quorvel4-surface-dump WIDTHxHEIGHT RATIO < SCRIPT\n";
        return 2;
    }
    const double ratio = std::atof(argv[2]);
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication qapp(argc, argv);

    const QColor windowColor(180, 180, 180);
    TScriptApplication app;
    TFixedSizeHost host(width, height);
    TQuorvel4 form;
    TBoxCanvas surface(nullptr, QSize(width, height), ratio, windowColor, windowColor);
    TBoxCanvas legend(nullptr, QSize(form.Image1.Width, form.Image1.Height), ratio, Qt::white, Qt::white);
    StartProgram(form, app, host, surface, legend);

    std::string line;
    while (std::getline(std::cin, line)) {
        std::istringstream words(line);
        std::string command, name;
        int position = 0;
        words >> command;
        if (command == "idle") {
            app.DoIdle();
            surface.Flush(); // each idle call's frame, as the window's run loop ends it
            legend.Flush();
        } else if (command == "slider" && words >> name >> position && form.FindTrackBar(name)) {
            form.FindTrackBar(name)->UserChange(position);
        } else if (command == "click" && words >> name && form.FindButton(name)) {
            form.FindButton(name)->Click();
        } else if (TScriptStep step; (command == "keep" || command == "remove-kept" || command == "clear-kept") &&
                                     ReadScriptLine(line, form, step).empty() && CarryOutKeptRunsStep(step)) {
            // the kept runs, drawn from the next run on
        } else if (!command.empty() && command[0] != '#') {
            std::cerr << "refused: " << line << "\n";
            return 2;
        }
    }
    surface.Flush();
    std::cout << "{\"surface\":" << Json(surface) << ",\"legend\":" << Json(legend) << "}\n";
    return 0;
}
