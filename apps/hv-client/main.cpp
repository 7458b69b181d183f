// hv-client: the windowed game. Starts in the lobby on an embedded room server (or --server HOST:PORT).
#include <cstdio>
#include <cstdlib>

#include <CLI/CLI.hpp>
#include <SDL.h>

#include "apps/hv-client/ClientApp.h"

// Reads the command line straight into a ClientOptions, so a flag not given leaves that field's
// default. The size is then split into its two numbers, the whole set is validated, and only then
// is the client created and run. Bad input ends the program before any window work; otherwise the
// exit code is what Run returns.
int main(int argc, char** argv) {
    CLI::App app{"hv-client: play hv-arena in a window, against friends and bots"};
    hvclient::ClientOptions o;
    std::string size;
    app.add_option("--server", o.server, "HOST:PORT of a room server (default: an embedded one in this process)");
    app.add_option("--name", o.name, "nick name: signs in to the lobby at once");
    app.add_flag("--windowed", o.windowed, "a window instead of fullscreen");
    app.add_option("--size", size, "window size WIDTHxHEIGHT (default 1280x720)");
    app.add_option("--screenshot", o.screenshot, "write a PNG of the last frame to this file and quit");
    app.add_option("--frames", o.frames, "frames to run, each 1/60 s of game time (0: until the window closes)");
    app.add_option("--step", o.step, "s of game time per frame of a --frames run (default 1/60, at most 0.1)");
    app.add_option("--match", o.match, "go straight into a match on this map (Arena, Warehouse, Outpost)");
    app.add_option("--mode", o.mode, "game mode of --match (TDM, FFA)");
    app.add_option("--players", o.players, "room size of --match, 1 to 16; bots fill it");
    // The leading exclamation mark makes the flag store false, so bots stay on unless --no-bots is
    // given. --no-vsync below works the same way.
    app.add_flag("!--no-bots", o.bots, "a --match without bots");
    app.add_option("--script", o.script, "file of timed window events to replay (keys, mouse, touches)");
    app.add_option("--until", o.until, "quit (with the report and screenshot) once the interface shows this widget");
    app.add_option("--until-text", o.untilText, "quit once a text on the screen contains this");
    app.add_option("--until-after", o.untilAfter, "frames to run before --until is looked at");
    app.add_option("--linger", o.linger, "frames to run on after --until is met (the report shows that frame)");
    app.add_option("--team", o.team, "side of a team --match, 1 or 2");
    app.add_option("--room", o.room, "room of --match: joined, or created when there is none");
    app.add_flag("--face-others", o.faceOthers, "turn toward the nearest other player (through the mouse input)");
    app.add_option("--report", o.report, "write what the last frame showed as JSON to this file");
    app.add_flag("--touch", o.touchControls, "show the on-screen touch controls");
    app.add_flag("!--no-vsync", o.vsync, "do not wait for the display");
    app.add_option("--assets", o.assets,
                   "asset folder (default: $HV_ASSETS, else the installed kit's, else the source tree's)");
    app.add_option("--prefs", o.prefs, "stored settings file (default: $XDG_CONFIG_HOME/hv-arena/prefs.json)");
    app.add_option("--log-level", o.logLevel, "trace, debug, info, warning, error, off");
    // This macro returns from main by itself on a parse error and also after printing the help, so
    // nothing below runs in those cases.
    CLI11_PARSE(app, argc, argv);
    // Both numbers must be read: "1920x1080" gives 2 and passes, "1920" gives 1 and is refused.
    // Whether the sides are in range is left to Validate, which is why this comes before it.
    if (!size.empty() && std::sscanf(size.c_str(), "%dx%d", &o.width, &o.height) != 2) {
        std::fprintf(stderr, "hv-client: --size %s: expected WIDTHxHEIGHT\n", size.c_str());
        return EXIT_FAILURE;
    }
    const std::vector<std::string> problems = o.Validate();
    // Every problem is printed before giving up, so several wrong flags can be corrected in one
    // go.
    for (const std::string& problem : problems) std::fprintf(stderr, "hv-client: %s\n", problem.c_str());
    if (!problems.empty()) return EXIT_FAILURE;
    int code = 0;
    {
        // The inner block destroys the client before SDL_Quit, so whatever its destructor releases
        // is released while SDL is still up. The exit code is declared outside the block to
        // survive it.
        hvclient::ClientApp client(o);
        code = client.Run();
    }
    SDL_Quit();
    return code;
}
