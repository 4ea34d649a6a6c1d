#!/usr/bin/perl
# Reads an xwd screenshot of the maximised window (no window manager: the
# client area is the screen) and checks that it shows the time plot: the
# white plot area, the zero line at y = 240 across it, the reference's step
# and the red position trace. Core Perl only (perl-base).
use strict;
use warnings;

open(my $fh, '<:raw', $ARGV[0]) or die "cannot read $ARGV[0]: $!\n";
my $data = do { local $/; <$fh> };
my @h = unpack('N25', $data);
my ($header, $format, $width, $height, $order, $bpp, $stride, $colours) = @h[0, 2, 4, 5, 7, 11, 12, 19];
my ($rmask, $gmask, $bmask) = @h[14, 15, 16];
die "not a 24/32-bit ZPixmap screenshot\n" unless $format == 2 && ($bpp == 32 || $bpp == 24);
my $offset = $header + 12 * $colours;
die "screenshot too short\n" if length($data) < $offset + $stride * $height;

sub shift_of { my $m = shift; my $s = 0; while ($m && !($m & 1)) { $m >>= 1; $s++ } return $s; }
my ($rs, $gs, $bs) = map { shift_of($_) } ($rmask, $gmask, $bmask);

sub pixel {
    my ($x, $y) = @_;
    my $p = $offset + $y * $stride + $x * ($bpp / 8);
    my $v;
    if ($bpp == 32) {
        $v = unpack($order == 0 ? 'V' : 'N', substr($data, $p, 4));
    } else {
        my @b = unpack('C3', substr($data, $p, 3));
        $v = $order == 0 ? ($b[0] | $b[1] << 8 | $b[2] << 16) : ($b[0] << 16 | $b[1] << 8 | $b[2]);
    }
    return (($v & $rmask) >> $rs) << 16 | (($v & $gmask) >> $gs) << 8 | (($v & $bmask) >> $bs);
}
sub count {
    my ($colour, $x0, $y0, $x1, $y1) = @_;
    my $n = 0;
    for my $y ($y0 .. $y1 - 1) { for my $x ($x0 .. $x1 - 1) { $n++ if pixel($x, $y) == $colour } }
    return $n;
}

my ($white, $black, $red) = (0xFFFFFF, 0x000000, 0xFF0000);
my @faults;
push @faults, "the plot area is not white" unless pixel(700, 400) == $white;
# The zero line: y = 240 drawn across the whole plot area, with white just
# below it. (The traces resting on it, the force most of all, hide its black
# in places.)
my @gaps = grep { pixel($_, 240) == $white } 250 .. $width - 1;
push @faults, "the zero line at y = 240 has " . scalar(@gaps) . " white pixels" if @gaps;
push @faults, "no white below the zero line" unless count($white, 250, 250, $width, 251) > 0.9 * ($width - 250);
push @faults, "no reference step at column 30" unless count($black, 276, 180, 284, 181) > 0;
my $reds = count($red, 281, 100, $width, 240);
push @faults, "the red position trace has only $reds pixels" unless $reds > 300;

if (@faults) { print "screenshot ${width}x$height: ", join('; ', @faults), "\n"; exit 1; }
print "screenshot ${width}x$height: time plot with the zero line at y = 240 and $reds red position pixels\n";
