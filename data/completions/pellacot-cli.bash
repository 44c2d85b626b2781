# bash completion for pellacot-cli                        -*- shell-script -*-

_pellacot_cli()
{
    local cur prev words cword split
    _init_completion -s || return

    case $prev in
        -o | --output | --excluded | --known)
            _filedir
            return
            ;;
        -f | --filter)
            _filedir flt
            return
            ;;
        -F | --format)
            COMPREPLY=($(compgen -W 'txt lines vcard vdir csv-thunderbird csv-google
                csv-outlook mutt abook json' -- "$cur"))
            return
            ;;
        --separator)
            # Quoted, as "&" alone would end the command.
            local code
            for code in $(compgen -W '13&10 44' -- "$cur"); do
                COMPREPLY+=("$(printf '%q' "$code")")
            done
            return
            ;;
        --sort)
            COMPREPLY=($(compgen -W 'count recent name address' -- "$cur"))
            return
            ;;
        --item | --longer | -j | --jobs | --me | --min-messages | --after | --before | -h | --help | -V | --version)
            return
            ;;
    esac

    $split && return

    # Everything after "--" is a mailbox.
    local i
    for ((i = 1; i < cword; i++)); do
        if [[ ${words[i]} == -- ]]; then
            _filedir
            return
        fi
    done

    if [[ $cur == -* && $cur != - ]]; then
        COMPREPLY=($(compgen -W '-o --output= -y --overwrite -f --filter= --item=
            --no-doubles --longer= --no-longer --no-header --separator= --csv
            --excluded= --known= -c --contacts -b --bodies -p --people --me= --sort=
            --min-messages= --after= --before= -F --format= -0 --null -j --jobs=
            -q --quiet -h --help -V --version' -- "$cur"))
        [[ ${COMPREPLY-} == *= ]] && compopt -o nospace
        return
    fi

    # A mailbox: a file, a folder or - for standard input.
    _filedir
} &&
    complete -F _pellacot_cli pellacot-cli

# ex: filetype=sh
