#pragma once

namespace vr {

class WorldProcesses;
class WorldScreen;

// Copies the story variants' settings ("v212", "restore_invasion", "underworld_entrance", each on
// when absent or unreadable) from the settings store into the process-wide fix switches.
void load_variant_settings();

// The same, run whenever the world's settings are read (at start-up and after a saved game is loaded):
// also ends any earthquake the invasion started, and with the invasion off clears its usecode flag
// G[58:1], logging "invasion: option Off, G[58:1] cleared".
void load_variant_settings(WorldProcesses& processes, WorldScreen& screen);

}  // namespace vr
