/*
 * Builds a SoundFont 2 file in memory from a description, working from the inside out. Each table
 * is filled in its own byte writer, with running zone and generator counts written as the links
 * from one table into the next. The finished tables are then wrapped as chunks, the chunks as
 * three lists, and the lists as one RIFF chunk. The steps have to follow that order, because a
 * chunk's size is written before its body.
 */
#include "kit/soundfont_writer.h"

#include "samples/byte_writer.h"

namespace vr::kit {

namespace {

// Writes a fixed 20-byte name field. Cutting the name at 19 bytes leaves room for at least one
// byte of fill: "Tone" takes 4 bytes and 16 of fill.
void name20(ByteWriter& w, const std::string& name) {
    std::string n = name.substr(0, 19);
    w.text(n).fill(20 - n.size());
}

// A chunk with its id, size and body, padded to an even length.
void chunk(ByteWriter& w, const char* id, const std::vector<std::uint8_t>& body) {
    // The size field counts the body alone; the pad byte below is left out of it, as RIFF
    // requires.
    w.text(id).u32(static_cast<std::uint32_t>(body.size())).bytes(body);
    if (body.size() & 1) w.u8(0);
}

// Gives only the body of a list, its type followed by its chunks; the caller adds the LIST header
// through chunk().
std::vector<std::uint8_t> list(const char* type, const std::vector<std::uint8_t>& chunks) {
    ByteWriter w;
    w.text(type).bytes(chunks);
    return w.take();
}

}  // namespace

std::vector<std::uint8_t> write_soundfont(const SoundFontDesc& desc) {
    std::vector<std::int16_t> samples = desc.samples;
    if (samples.empty())
        for (int i = 0; i < 100; ++i) samples.push_back(i % 20 < 10 ? 16000 : -16000);
    // The count is taken before the closing zeros are added, so the sample header covers only real
    // samples.
    std::uint32_t count = static_cast<std::uint32_t>(samples.size());

    ByteWriter info;
    chunk(info, "ifil", ByteWriter().u16(2).u16(1).take());
    chunk(info, "INAM", ByteWriter().text("Test font").u8(0).take());

    ByteWriter smpl;
    for (std::int16_t s : samples) smpl.u16(static_cast<std::uint16_t>(s));
    smpl.fill(46 * 2);  // the standard's zero samples after each sample
    ByteWriter sdta_chunks;
    if (desc.with_smpl) chunk(sdta_chunks, "smpl", smpl.data());

    ByteWriter phdr, pbag, pmod, pgen, inst, ibag, imod, igen, shdr;
    std::uint16_t bag = 0, gen = 0;
    for (const SfPreset& p : desc.presets) {
        name20(phdr, p.name);
        // The zone index is written before it is advanced, so it names this preset's own zone;
        // with one zone each, the third preset gets index 2.
        phdr.u16(p.program).u16(p.bank).u16(bag).u32(0).u32(0).u32(0);
        pbag.u16(gen).u16(0);
        ++bag;
        for (const SfGen& g : p.preset_gens) pgen.u16(g.first).u16(g.second), ++gen;
        // Generator 41 links the zone to instrument 0, the only one. The format wants it last in a
        // preset zone, since readers ignore what follows it.
        pgen.u16(41).u16(0), ++gen;
    }
    // The closing record holds the index one past the last zone. A reader finds a preset's zones
    // by the difference to the next record, so without it the last preset would have no end.
    name20(phdr, "EOP");
    phdr.u16(0).u16(0).u16(bag).u32(0).u32(0).u32(0);
    pbag.u16(gen).u16(0);
    pmod.fill(10);
    pgen.u16(0).u16(0);

    name20(inst, "Instrument");
    inst.u16(0);
    name20(inst, "EOI");
    inst.u16(static_cast<std::uint16_t>(desc.instrument_zones.size()));
    std::uint16_t igens = 0;
    for (const auto& zone : desc.instrument_zones) {
        ibag.u16(igens).u16(0);
        for (const SfGen& g : zone) igen.u16(g.first).u16(g.second), ++igens;
        // Generator 53 names sample 0 and has to close the zone, as 41 does in a preset zone.
        igen.u16(53).u16(0), ++igens;
    }
    ibag.u16(igens).u16(0);
    imod.fill(10);
    igen.u16(0).u16(0);

    name20(shdr, "Wave");
    // Start, end, loop start and loop end. For the default 100 samples the loop runs from 10 to
    // 90, which is four whole periods of 20, so it repeats without a step.
    shdr.u32(0).u32(count).u32(10).u32(count - 10).u32(desc.sample_rate);
    shdr.u8(desc.root_key).u8(static_cast<std::uint8_t>(desc.pitch_correction)).u16(0).u16(1);
    name20(shdr, "EOS");
    // With the 20-byte name this makes up the 46 bytes of a sample header record.
    shdr.fill(26);

    ByteWriter pdta_chunks;
    // The format fixes the order of these nine chunks.
    chunk(pdta_chunks, "phdr", phdr.data());
    chunk(pdta_chunks, "pbag", pbag.data());
    chunk(pdta_chunks, "pmod", pmod.data());
    chunk(pdta_chunks, "pgen", pgen.data());
    chunk(pdta_chunks, "inst", inst.data());
    chunk(pdta_chunks, "ibag", ibag.data());
    if (desc.with_imod) chunk(pdta_chunks, "imod", imod.data());
    chunk(pdta_chunks, "igen", igen.data());
    chunk(pdta_chunks, "shdr", shdr.data());

    ByteWriter body;
    body.text("sfbk");
    chunk(body, "LIST", list("INFO", info.data()));
    chunk(body, "LIST", list("sdta", sdta_chunks.data()));
    chunk(body, "LIST", list("pdta", pdta_chunks.data()));
    ByteWriter file;
    chunk(file, "RIFF", body.data());
    return file.take();
}

}  // namespace vr::kit
