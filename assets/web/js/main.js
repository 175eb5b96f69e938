// Widget wiring shared by the catalogue pages.
var lazyLoader = null;

function initRatings() {
    if (!$.fn.rating) {
        return;
    }
    $('.rating-detail').rating({
        displayOnly: true,
        glyphicon: false,
        ratingClass: 'rating-fa',
        size: 'xs',
        step: 1,
        showClear: false,
        showCaption: false
    });
}

$(document).ready(function () {
    // The filter links change the label shown; the search sends the label, never the link.
    $('.search-panel .dropdown-menu').find('a').click(function (e) {
        e.preventDefault();
        $('#search_concept').text($(this).text());
    });

    $('.dropdown').hover(function () {
        $(this).find('.login-inner').stop(true, true).fadeIn('fast');
        $(this).addClass('open');
        $('#overlay').show();
    }, function () {
        $(this).find('.login-inner').stop(true, true).fadeOut('fast');
        $(this).removeClass('open');
        $('#overlay').hide();
    });

    if (typeof LazyLoad !== 'undefined') {
        lazyLoader = new LazyLoad({ elements_selector: '.lazyload' });
    }

    if ($.fn.slick) {
        $('.multiple-items').slick({
            lazyLoad: 'ondemand',
            infinite: true,
            slidesToShow: 6,
            slidesToScroll: 6
        });
        $('.banner').slick({
            lazyLoad: 'ondemand',
            infinite: true,
            dots: true,
            autoplay: true,
            autoplaySpeed: 2000,
            arrows: false
        });
    }

    initRatings();

    $('.menu-kategori').click(function () {
        var target = $('#kategori');
        if (target.length) {
            $('html, body').animate({ scrollTop: target.offset().top }, 500);
        }
    });

    if (lazyLoader) {
        lazyLoader.update();
    }
});
