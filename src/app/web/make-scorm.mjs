// node make-scorm.mjs PAGE VERSION OUT [SETUP]
// The page as a SCORM 1.2 package for a course system: a zip file with the
// package's manifest (imsmanifest.xml, one SCO) and the one-file page, which
// registers no service worker (the course serves it under its own path) and
// talks to the course's run-time (window.API, see challenge.js). SETUP: the
// challenge's setup (a link, as Copy Link gives it, or its fragment) baked
// into the page; a launch address with a fragment of its own takes that
// instead.
import { readFileSync, renameSync, writeFileSync } from 'node:fs';
import { deflateRawSync } from 'node:zlib';

const [page, version, out, given = ''] = process.argv.slice(2);
// A whole link (as Copy Link gives it) carries the setup in its fragment.
const setup = given.includes('#') ? given.slice(given.indexOf('#') + 1) : given;
if (!out)
    throw new Error('usage: node make-scorm.mjs PAGE VERSION OUT [SETUP]');

const attribute = (text) => text.replace(/&/g, '&amp;').replace(/"/g, '&quot;').replace(/</g, '&lt;').replace(/>/g, '&gt;');
const html = readFileSync(page, 'utf8');
const head = '<meta name="generator"';
if (!html.includes(head) || html.includes('rel="manifest"'))
    throw new Error(`${page}: the one-file page (with ${head}, without a web app manifest) expected`);
const packaged = html.replace(head, '<meta name="quorvel4-package" content="scorm12">\n' +
                                    `<meta name="quorvel4-setup" content="${attribute(setup)}">\n` + head);

// The course's name for it: the challenge's title when the setup has one.
let title = 'Quorvel4';
for (const item of setup.split('&')) {
    if (!item.startsWith('title='))
        continue;
    try {
        title = `Quorvel4: ${decodeURIComponent(item.slice(6).replace(/\+/g, ' '))}`;
    } catch (e) {
        // A title the core's reader ignores too.
    }
}
const xml = (text) => attribute(text);
const manifest = `<?xml version="1.0" encoding="UTF-8"?>
<manifest identifier="quorvel4-${xml(version)}" version="1.2"
          xmlns="http://www.imsproject.org/xsd/imscp_rootv1p1p2"
          xmlns:adlcp="http://www.adlnet.org/xsd/adlcp_rootv1p2"
          xmlns:xsi="http://www.w3.org/2001/XMLSchema-instance"
          xsi:schemaLocation="http://www.imsproject.org/xsd/imscp_rootv1p1p2 imscp_rootv1p1p2.xsd http://www.imsglobal.org/xsd/imsmd_rootv1p2p1 imsmd_rootv1p2p1.xsd http://www.adlnet.org/xsd/adlcp_rootv1p2 adlcp_rootv1p2.xsd">
  <metadata>
    <schema>ADL SCORM</schema>
    <schemaversion>1.2</schemaversion>
  </metadata>
  <organizations default="quorvel4-organization">
    <organization identifier="quorvel4-organization">
      <title>${xml(title)}</title>
      <item identifier="quorvel4-item" identifierref="quorvel4-resource">
        <title>${xml(title)}</title>
        <adlcp:masteryscore>100</adlcp:masteryscore>
      </item>
    </organization>
  </organizations>
  <resources>
    <resource identifier="quorvel4-resource" type="webcontent" adlcp:scormtype="sco" href="quorvel4.html">
      <file href="quorvel4.html"/>
    </resource>
  </resources>
</manifest>
`;

// A zip file (PKWARE's APPNOTE): each file deflated, its local header, then
// the central directory and its end record; no zip64 (a package is small).
const crcTable = Array.from({ length: 256 }, (_, n) => {
    let c = n;
    for (let k = 0; k < 8; ++k)
        c = c & 1 ? 0xEDB88320 ^ (c >>> 1) : c >>> 1;
    return c >>> 0;
});
function crc32(bytes) {
    let c = 0xFFFFFFFF;
    for (const b of bytes)
        c = crcTable[(c ^ b) & 0xFF] ^ (c >>> 8);
    return (c ^ 0xFFFFFFFF) >>> 0;
}
function zip(files) {
    // A fixed time (1 January 2000, 00:00) so that the same input makes the same bytes.
    const dosTime = 0, dosDate = ((2000 - 1980) << 9) | (1 << 5) | 1;
    const locals = [], centrals = [];
    let offset = 0;
    for (const [name, text] of files) {
        const data = Buffer.from(text, 'utf8');
        const packed = deflateRawSync(data, { level: 9 });
        const nameBytes = Buffer.from(name, 'utf8');
        const crc = crc32(data);
        const local = Buffer.alloc(30);
        local.writeUInt32LE(0x04034B50, 0);
        local.writeUInt16LE(20, 4); // needed to extract: 2.0 (deflate)
        local.writeUInt16LE(0x0800, 6); // names in UTF-8
        local.writeUInt16LE(8, 8); // deflated
        local.writeUInt16LE(dosTime, 10);
        local.writeUInt16LE(dosDate, 12);
        local.writeUInt32LE(crc, 14);
        local.writeUInt32LE(packed.length, 18);
        local.writeUInt32LE(data.length, 22);
        local.writeUInt16LE(nameBytes.length, 26);
        local.writeUInt16LE(0, 28);
        locals.push(local, nameBytes, packed);
        const central = Buffer.alloc(46);
        central.writeUInt32LE(0x02014B50, 0);
        central.writeUInt16LE(20, 4); // made by: 2.0
        central.writeUInt16LE(20, 6); // needed to extract: 2.0
        central.writeUInt16LE(0x0800, 8);
        central.writeUInt16LE(8, 10);
        central.writeUInt16LE(dosTime, 12);
        central.writeUInt16LE(dosDate, 14);
        central.writeUInt32LE(crc, 16);
        central.writeUInt32LE(packed.length, 20);
        central.writeUInt32LE(data.length, 24);
        central.writeUInt16LE(nameBytes.length, 28);
        central.writeUInt32LE(offset, 42);
        centrals.push(central, nameBytes);
        offset += local.length + nameBytes.length + packed.length;
    }
    const directory = Buffer.concat(centrals);
    const end = Buffer.alloc(22);
    end.writeUInt32LE(0x06054B50, 0);
    end.writeUInt16LE(files.length, 8);
    end.writeUInt16LE(files.length, 10);
    end.writeUInt32LE(directory.length, 12);
    end.writeUInt32LE(offset, 16);
    return Buffer.concat([...locals, directory, end]);
}

writeFileSync(out + '.part', zip([['imsmanifest.xml', manifest], ['quorvel4.html', packaged]]));
renameSync(out + '.part', out);
