#!/usr/bin/env bash
# Checks that the kit, Marigold!, the tools, the examples, the benchmarks and the fuzz targets
# call the kit's routines in their named forms (PrintAt(door, text, {.fg = 14}), DoorExit(door,
# Ending::kQuiet)), never in the positional forms kept for door authors who want them.
#
# How it works: the routines below are listed with the number of arguments of their positional
# form, which no named form has (DoorExit's positional form is the one whose second argument is
# a text literal). Comments and the insides of text and character literals are blanked first;
# then every NAME( that is a call (not preceded by a return type, as a declaration or a
# definition is, nor by . or ->) has its top-level commas counted up to its closing
# parenthesis, over as many lines as it takes. A call with the positional count is reported
# with its file and line. The positional wrappers themselves are definitions, so they pass.
# tests/ is left out: the tests call the positional forms on purpose, to show that they still
# do what they always did.
#
#   scripts/check-named-calls.sh [FILE...]   FILEs default to the folders named above
set -euo pipefail

# NAME POSITIONAL-ARGUMENTS [text: the last argument is a text literal]
routines='
PrintAt 11
GetKey 10
ShowFile 4
ClrEol 4
BigText 6
ScreenSave 4
BuildColouredText 6
ErrorLogLine 4
DoorExit 2 text
'

if [ "$#" -gt 0 ]; then
  files=("$@")
else
  cd "$(dirname "$0")/.."
  mapfile -t files < <(git ls-files --cached --others --exclude-standard -- \
    'kit/*.h' 'kit/*.cpp' 'include/*.h' 'app/*.h' 'app/*.cpp' 'tools/*.h' 'tools/*.cpp' \
    'examples/*.h' 'examples/*.cpp' 'bench/*.h' 'bench/*.cpp' 'fuzz/*.h' 'fuzz/*.cpp' |
    sort -u)
fi

ROUTINES=$routines perl -e '
  use strict;
  use warnings;
  my %arity; my %text;
  for (split /\n/, $ENV{ROUTINES}) {
    my ($name, $n, $kind) = split " ";
    next unless defined $n;
    $arity{$name} = $n;
    $text{$name} = defined $kind && $kind eq "text";
  }
  my $names = join "|", sort keys %arity;
  my %declarer = map { $_ => 1 } qw(return throw co_return else do case);
  my $found = 0;
  for my $file (@ARGV) {
    open my $fh, "<", $file or die "$file: $!\n";
    local $/;
    my $src = <$fh>;
    close $fh;
    # Comments and literal contents to blanks, line ends kept; a text literal keeps its quotes.
    my $blank = sub { my $s = shift; $s =~ s/[^\n]/ /g; $s };
    $src =~ s{
        (//[^\n]*)
      | (/\*.*?\*/)
      | R"([^(\s]*)\((.*?)\)\3"
      | "((?:[^"\\\n]|\\.)*)"
      | \x27((?:[^\x27\\\n]|\\.)*)\x27
    }{
        defined $1 ? $blank->($1)
      : defined $2 ? $blank->($2)
      : defined $4 ? "\"" . $blank->("R$3($4)$3") . "\""
      : defined $5 ? "\"" . $blank->($5) . "\""
      : "\x27" . $blank->($6) . "\x27"
    }gsex;
    while ($src =~ /\b($names)\s*\(/g) {
      my ($name, $open) = ($1, pos($src) - 1);
      my $start = $-[0];
      my $from = $start > 200 ? $start - 200 : 0;
      my $before = substr($src, $from, $start - $from);
      $before =~ s/(?:\w+\s*::\s*)*$//;   # tamarack::, std:: ...
      next if $before =~ /(?:\.|->)\s*$/;  # a member of something else
      if ($before =~ /(\w+)\s*$/) { next unless $declarer{$1}; }
      next if $before =~ /(?<![&])[&*]\s*$/ || $before =~ />\s*$/;  # a return type
      # The arguments: top-level commas up to the closing parenthesis.
      my ($depth, $commas, $i, $last) = (0, 0, $open, $open + 1);
      my $empty = 1;
      for ($i = $open; $i < length $src; ++$i) {
        my $c = substr($src, $i, 1);
        if ($c =~ /[([{]/) { ++$depth; }
        elsif ($c =~ /[)\]}]/) { last if --$depth == 0; }
        elsif ($c eq "," && $depth == 1) { ++$commas; $last = $i + 1; }
        elsif ($depth >= 1 && $c !~ /\s/) { $empty = 0; }
      }
      my $args = $empty && $commas == 0 ? 0 : $commas + 1;
      next unless $args == $arity{$name};
      next if $text{$name} && substr($src, $last, $i - $last) !~ /^\s*"/;
      my $line = 1 + (substr($src, 0, $start) =~ tr/\n//);
      print STDERR "$file:$line: $name called in its positional form; use its named form\n";
      $found = 1;
    }
  }
  exit $found;
' "${files[@]}" && status=0 || status=$?

if [ "$status" = 0 ]; then echo "named calls: no positional call of a kit routine"; fi
exit "$status"
