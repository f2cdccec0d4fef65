/*
 * Assembles the help text of the command line and writes it, or the one-line version, to a stream
 * the caller picks. The options and the fight, debug, viewer and atlas keys are literals typed out
 * here, while the game's keys, mouse and controller sections come from functions of the game mode.
 * usage_text() joins these pieces on its first call and keeps the result; print_usage() sends that
 * result out and adds the newline it lacks. No order of calls is needed, and print_version() uses
 * nothing but the two constants of the header.
 */
#include "shell/usage.h"

#include <cstdio>
#include <string>

#include "gamemode/input_doc.h"

namespace vr {

// The option list is plain text, tied to no parser table: a new option, default or range shows up
// here only when the literal is edited as well. The default of 1 given for --frames, for example,
// is typed in, not read from a constant. The literals are raw strings, so quotes need no escapes,
// and line breaks and indentation reach the terminal exactly as typed; the leading spaces of a
// continuation line are what lines it up under its option. Each literal opens with a line break
// after its delimiter, which the join below cuts off.
std::string_view usage_text() {
    // Printed as it stands; the caller adds the final newline. Made once, on the first call.
    static constexpr std::string_view kText = R"USAGE(
U8 Lumen Arch - an engine for Ultima VIII: Voren; requires the original game
An option's value follows it (--game DIR) or is joined to it with '=' (--game=DIR).
  --version             print the version and exit
  --game DIR            game folder (else the setting game_dir, $VOREN_GAME, or game/ or ultima8/
                        next to the program)
  (no --view-map)       game mode: a new game running the original usecode
  --view-map N          map viewer for map N (0 to 255, a map the game has; any with --view-area)
                        instead of the game
  --view-area FILE      map viewer showing a dressed area at its origin (on an empty map, or on
                        --view-map N); the editor's Save writes one for the area it shows dressed,
                        as <data>/areas/ID.dressed.json
  --at X,Y,Z            point to look at (camera = point + 20 in z)
  --screenshot FILE     render --frames N frames headless, save the last as PNG
  --frames N            frames to run before the screenshot (default 1); a new game opens black
                        and fades in over its first 25 frames (on the sample game): give 25 or
                        more, or --skip-opening
  --shot-scale N        enlarge the screenshot N times (1 to 8)
  --shot-every N        also save FILE-<frame>.png every N frames (with --screenshot)
  --mouse X,Y           pointer position (for screenshots)
  --test-pattern        show all cursor frames and fonts
  --no-roof             don't hide roofs     --show-editor  draw eggs and markers
  --list-items          print the painted items of the screenshot frame
  --status-line         game mode: status line (H toggles)
  --auto-ui             game mode: answer menus and readers close by themselves
  --trace-events        game mode: log every usecode event that starts a process
  --dump-npcs           game mode: print the actors when the screenshot is taken
  --warp X,Y,Z,MAP      game mode (debug): put the Avatar there after the new game starts
                        (x and y 0 to 32767, z 0 to 255, a map with items)
  --play SCRIPT         game mode: scripted input "FRAME:ACTION[:ARG];..." (move:X,Y ldown lup
                        rdown rup mdown mup key:K keyup:K type:TEXT; K = up down left right space esc
                        enter backspace f1-f12 shift ctrl alt, or one character, letters in lower case;
                        commands warp:X,Y,Z,MAP spawn:SHAPE,DX,DY equip:SHAPE give:SHAPE[,N]
                        save:SLOT[,TEXT] load:SLOT shot:FILE global:OFFSET,BITS,VALUE debug:NAME
                        menu:PAGE (0 menu, 1 name entry, 2 load diary, 3 save diary, 4 options));
                        checked whole before the run starts, and in a headless run every FRAME
                        must be below --frames
  --skip-opening        game mode (debug): no opening scene, the Avatar starts free at the camp
  --no-name             game mode: no name entry at the start (the Avatar is "Avatar"; headless
                        runs never ask)
  --saves DIR           savegame folder (default ~/.voren/saves/game-ID, one per game)
  --load N              game mode: start with save slot N (2 to 101) loaded; an empty slot gives a
                        new game (and a headless run exit code 1)
  --no-video            no window and no SDL loaded at all (with --screenshot)
  --zoom 1/N            map viewer zoomed out (N = 2, 4 ... 128; wheel or +/- in the viewer)
  --atlas               world atlas of all maps (M in the viewer)
  --edit                edit mode: paint new areas on the world (with --view-map N --at x,y,z: start there)
  --data DIR            the data folder searched first, and where the editor and the atlas save
                        (default: see "Data files" below)
  --atlas-layout FILE   atlas layout JSON (default atlas_layout.json in the data folders)
  --write-atlas-layout FILE  derive the layout from the game data, write it, exit
  --write-world-layout FILE  derive the stitched world layout, merge it into FILE (keeps the
                        editor's areas and unknown fields), check it, exit
  --world stitched|original  the World option for this run (default: the setting)
  --world-layout FILE   the stitched world layout (default world_layout.json in the data folders)
  --export-atlas FILE   write the whole atlas as one PNG and exit
  --export-scale 1/N    export scale against native pixels (default 1/8)  --export-plain no labels
  --controls responsive|classic  (or --classic)  --smooth / --no-smooth  game mode control settings
  --frame-scale N       compose the game frame at N output pixels per game pixel (1 to 4)
  --zoom-step N         game view zoomed out N steps (0 to 6; at frame scale S at most S/2, with
                        --debug S+2; a headless picture without --frame-scale never zooms)
  --debug-assist        draw the movement-assist probes
  --debug               game mode: debug mode on (F10 debug menu) without changing the setting
  --show-crit           game mode: start with the critical-path line shown (with --debug)
  --critpath F[,F]      critical-path JSON files (default critpath.json, map_links.json in the
                        data folders)
  --no-autosave         game mode: no autosaves this run
  --companions on|off   game mode: the recruitable companions (default: the setting, on)
  --bug-fixes on|off    the "Original bug fixes" option for this run (default: the setting, on)
  --leveling on|off     the "Leveling" option for this run (default: the setting, on)
  --creatures on|off    the "New creatures" option for this run (default: the setting, on)
  --virtues on|off      the "Virtues" option for this run (default: the setting, on)
  --underworld-entrance on|off  the "Underworld entrance" option for this run (default: the setting, on)
  --npc-dialog on|off   game mode: the engine's new topics for original NPCs (default: the setting, on)
  --combat turn|realtime  game mode: turn-based or real-time combat (default: the setting, turn)
  --intro / --no-intro  game mode: play the intro movie at a new game (default: on; off headless,
                        with --skip-opening, and at the start with --load N)
  --start-menu / --no-start-menu  game mode: when saves exist, start at the main menu over the
                        most recent save instead of the intro (default: on, off headless)
  --soundfont FILE      General MIDI SoundFont for the music (default soundfont/u8_gm.sf2 in the
                        data folders)
  --record-audio FILE   with --screenshot: write the mixed sound and music of the run as a WAV
  --mute                no audio device
  --export-sound N:FILE  write SOUND.FLX entry N as a WAV and exit (mT:SECS:FILE: music track T)
  --config FILE         settings file (default ~/.voren/voren.cfg)
  --scale N             window N times the game's 320x200 picture (1 to 16, default 3)
  --scale-mode integer|fit|stretch  the picture in the window: whole multiples only (default), as
                        large as fits keeping its shape, or filling the window (F9 switches)
  --no-aspect           square pixels, without the 4:3 correction that shows the picture 1.2 times
                        as high (F10 switches)
  --fullscreen          start in desktop fullscreen (F11 or Alt+Enter switches)
  --window WxH          window size, shrunk in its ratio to fit the screen (headless: the size a
                        screenshot shows, with the HUD panel)
  --hud panel|classic   the HUD side panel or the classic overlay (default: the setting)
  --write-known-table FILE  write the checksums of this game copy as a known-copy table (C++) and exit
  --zoom-roundtrip      map viewer: three wheel steps out on the first frame, back in on the second
  --bench               print frame statistics every 300 game frames, in a window or headless
Exit codes: 0 after a normal run or tool; 1 when the game folder, the game data, the window, an
      output file, or a save, load, warp, screenshot or settings write a headless run asked for
      fails (each failed write names its file and why); 2 for a bad argument, a bad value (a
      missing --data folder, a map the game does not have) or a bad --play script; 130, 143 or
      129 when Ctrl+C (SIGINT), SIGTERM or SIGHUP ends a headless run before its last frame (its
      screenshot and recording are then not written; a window run so ended gives 0).
Data files: each is looked up in --data DIR (else ~/.voren/data), then, for an installed program,
      only its own ../share/voren/data; for a program in a build, data/ beside it (linked to the
      source tree's engine/data) and ../../data, then data/ and engine/data/ in the working folder. Edits
      (editor Ctrl+S, atlas S) are written to --data DIR when given, else to ~/.voren/data, never
      into the data the engine ships; to edit the shipped files say --data engine/data.
)USAGE";
    // The game's keys, mouse and controller come from the game mode's input tables, with the fight's
    // and the debug tools' keys between them.
    static constexpr std::string_view kFightAndDebug = R"USAGE(
Turn-based fight keys: arrows or 1-9 choose, Enter confirms, Esc back, A party auto, Space held
      fast-forwards the others' turns
Debug mode keys: F10 debug menu (Shift+F10 4:3), Ctrl+letter hotkeys (Ctrl+D world speed,
      Ctrl+Z pause, Ctrl+S one step, Ctrl+G god mode, Ctrl+C no clipping, Ctrl+V warp by click ...)
)USAGE";
    // The viewer and atlas keys are written by hand, unlike the game's keys, so a changed binding
    // there needs a matching edit here. This is the last section of the help, and its layout
    // matters to the join: the literal must begin with one line break and end with one, because a
    // character is cut from both ends without a look at what it is. With the closing delimiter
    // moved up to the end of the last text line, the final letter would be lost instead of a
    // newline.
    static constexpr std::string_view kViewers = R"USAGE(
Viewer keys: arrows scroll (Shift faster), PgUp/PgDn height, N/P map, R roofs, E eggs,
      T test pattern, Home start point, wheel or +/- zoom, M atlas, F9 scale mode, F10 4:3,
      F11 fullscreen, Esc quit
Atlas keys: wheel or +/- zoom, arrows or drag pan, click opens the map there, Ctrl+drag or
      right-drag moves a group, S saves the layout, G re-derives it, L labels, Home all, M back
)USAGE";
    // The order of the operands is the order on screen: options, game keys, fight and debug keys,
    // mouse, controller, viewers. substr(1) drops the line break that opens a literal but keeps
    // the one that ends it, so the first two literals need no "\n" after them, while each
    // generated section gets one. The last literal loses both: for "\nAB\n", of size 4, substr(1,
    // 2) leaves "AB", and so the whole text ends without a newline. The literals are views, which
    // operator+ does not join to a std::string, hence the explicit conversions.
    static const std::string text = std::string(kText.substr(1)) + game_keys_usage() + "\n" +
                                    std::string(kFightAndDebug.substr(1)) + game_mouse_usage() + "\n" +
                                    game_pad_usage() + "\n" +
                                    std::string(kViewers.substr(1, kViewers.size() - 2));
    // The view owns nothing; it points into the static string above, which outlives the call, so
    // callers may keep it while the program runs. Without static the string would die on return
    // and the view would dangle. Later calls skip the join and return the same characters, and the
    // language makes the first initialisation safe even when two threads arrive together. Code
    // that runs during static destruction is the exception, since the string may be gone by then.
    return text;
}

// The text goes out by its length through fwrite rather than as a printf format, so a percent sign
// added to the help would print as itself, and nothing depends on a terminating zero, which a
// string_view does not promise. The newline is written separately because usage_text() leaves it
// off; adding one there as well would end the help with an empty line. The stream is neither
// flushed nor closed here, so both stay with its owner.
void print_usage(std::FILE* out) {
    const std::string_view text = usage_text();
    std::fwrite(text.data(), 1, text.size(), out);
    std::fputc('\n', out);
}

// Both constants are plain C strings, which is what %s needs; if either became a std::string_view,
// this call would have to change with it. The name and version are separated by one space, so the
// present values give "U8 Lumen Arch 0.27.1".
void print_version(std::FILE* out) {
    std::fprintf(out, "%s %s\n", kDisplayName, kVersion);
}

}  // namespace vr
