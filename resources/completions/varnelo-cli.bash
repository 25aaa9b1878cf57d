# bash completion for varnelo-cli: its options, the filler kinds after -k,
# the units after --unit, and file names for the inputs and after -o.

# File and folder names that start with $1, one a line, spaces and all.
_varnelo_cli_files()
{
    compopt -o filenames 2>/dev/null
    mapfile -t COMPREPLY < <(compgen -f -- "$1")
}

_varnelo_cli()
{
    local cur=${COMP_WORDS[COMP_CWORD]} prev=${COMP_WORDS[COMP_CWORD - 1]} i
    # bash splits --kind=lower at the "=" (COMP_WORDBREAKS): the option is
    # then the word before it.
    if [[ $cur == = ]]; then
        cur=
    elif [[ $prev == = && $COMP_CWORD -ge 2 ]]; then
        prev=${COMP_WORDS[COMP_CWORD - 2]}
    fi

    case $prev in
    -k | --kind)
        mapfile -t COMPREPLY < <(compgen -W 'digit lower upper mixed' -- "$cur")
        return
        ;;
    --unit)
        mapfile -t COMPREPLY < <(compgen -W 'grapheme code-point' -- "$cur")
        return
        ;;
    --seed)
        COMPREPLY=() # a number of the user's choosing
        return
        ;;
    -o | --output)
        _varnelo_cli_files "$cur"
        return
        ;;
    esac

    # After --, every word is a file.
    for ((i = 1; i < COMP_CWORD; i++)); do
        if [[ ${COMP_WORDS[i]} == -- ]]; then
            _varnelo_cli_files "$cur"
            return
        fi
    done
    if [[ $cur == -* ]]; then
        mapfile -t COMPREPLY < <(compgen -W '-h --help -k --kind --unit --keep-lines --seed
            --restore -o --output --version' -- "$cur")
        return
    fi
    _varnelo_cli_files "$cur"
}
complete -F _varnelo_cli varnelo-cli
